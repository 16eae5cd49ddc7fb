// The table pass over many cores: the input is cut between records (where the quotes are known to
// be closed), the stretches are read on worker threads, and their rows reach the reader in file
// order, so the reader ends in the same state as when fed every byte itself. Chunks of input are
// reported done in order once every record they end has reached the reader, and no chunk from
// the one where the reader found an error on, as a reader fed chunk by chunk would.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "filas_de_datos.hpp"
#include "lib/hilos_de_trabajo.hpp"
#include "nucleo/lector_csv.hpp"
#include "plataforma/paginas_grandes.hpp"

namespace nucleo::detalle {

// Where the last record that ends in `bytes` (read from a limit, so with the quotes closed at
// its start) ends: the length of the longest prefix that ends right after a record, with no LF of
// a CR LF pair left over. 0 when no record ends there for sure.
std::size_t ultimo_corte(std::span<const unsigned char> bytes);

class TokenizadoEnParalelo {
 public:
  // The input waiting to be cut, and the stretches handed out: half a large page each, as fresh
  // small pages cost a fault per 4 KiB on the thread that reads the file.
  using Buffer =
      std::basic_string<char, std::char_traits<char>, plataforma::AsignadorDeMediasPaginas<char>>;

  // A chunk done: its size, and whether the sample was complete at its end.
  using Hecho = std::function<void(std::size_t tam, bool muestra_completa)>;

  static constexpr std::size_t kTramoPorOmision = 512 << 10;

  // `tramo`: bytes per stretch handed to a worker. With `larga`, for an input of many stretches,
  // each worker first makes a buffer (buffer_nuevo()) and a batch ready.
  TokenizadoEnParalelo(LectorCsv& lector, unsigned hilos, std::size_t tramo = kTramoPorOmision,
                       bool larga = false);
  ~TokenizadoEnParalelo();
  TokenizadoEnParalelo(const TokenizadoEnParalelo&) = delete;
  TokenizadoEnParalelo& operator=(const TokenizadoEnParalelo&) = delete;

  // The next chunk of input. Reports the chunks done so far; stops when the reader has an error.
  void empujar(std::span<const unsigned char> trozo, const Hecho& hecho);
  // Everything given is read and reported (up to the error's chunk, if one was found). Nothing
  // may be given after it.
  void vaciar(const Hecho& hecho);

 private:
  struct Tramo {
    Buffer bytes;  // the stretch is bytes[desde, desde + largo)
    std::size_t desde = 0;
    std::size_t largo = 0;
    std::uint64_t inicio = 0;  // its position in the reader's input
    unsigned char separador = ',';
    std::size_t columnas = 0;
    std::size_t largo_de_registro = 0;
    TrozoLeido leido;
    bool listo = false;
  };

  void despachar(const Hecho& hecho);
  // Hands buffer_[hecho_, hecho_ + corte) to a worker; what follows starts the next buffer, a
  // small one after the `ultimo`.
  void cortar(std::size_t corte, bool ultimo, const Hecho& hecho);
  // Reads a stretch into a batch from the pool; any thread.
  TrozoLeido leer(const Tramo& tramo);
  void lanzar(std::shared_ptr<Tramo> tramo, const Hecho& hecho);
  // Hands the stretches read, in order, to the reader, waiting while more than `quedan` are
  // in flight.
  void recoger(std::size_t quedan, const Hecho& hecho);
  void informar(const Hecho& hecho);
  void trabajar();
  // Room for a stretch and a chunk: half a large page, string terminator included, when that
  // holds them.
  std::size_t capacidad() const {
    const std::size_t minimo = tramo_ * 2;
    if (plataforma::sitio_en_medias_paginas(minimo) == plataforma::kMediaPaginaGrande) {
      return plataforma::kMediaPaginaGrande - 1;
    }
    return minimo;
  }
  // An empty buffer for the input, one that a stretch gave back if any: fresh memory costs a page
  // fault per page.
  Buffer buffer_nuevo();
  // Under m_: a stretch buffer given back, kept for a later stretch unless enough are kept.
  void guardar_libre(Buffer&& buffer);

  LectorCsv& lector_;
  ReservaDeFilas& reserva_;
  std::size_t tramo_;
  bool larga_;
  std::size_t en_vuelo_max_;
  std::size_t en_vuelo_con_muestra_;
  // Stretches in flight at most now; on the reader's thread.
  std::size_t en_vuelo() const {
    return lector_.muestra_abierta() ? en_vuelo_con_muestra_ : en_vuelo_max_;
  }
  // Input not yet cut: buffer_[hecho_..] starts at position base_ + hecho_ of the reader's input.
  Buffer buffer_;
  std::size_t hecho_ = 0;
  std::uint64_t base_ = 0;
  std::uint64_t leido_hasta_ = 0;    // every record ending before this reached the reader
  std::deque<std::uint64_t> fines_;  // end of each chunk given and not yet reported
  std::deque<std::size_t> tamanos_;

  std::mutex m_;
  std::condition_variable hay_tramo_;
  std::condition_variable hay_leido_;
  std::deque<std::shared_ptr<Tramo>> en_orden_;  // dispatched, in file order
  std::deque<std::shared_ptr<Tramo>> por_leer_;  // waiting for a worker
  std::vector<Buffer> libres_;                   // stretch buffers given back
  bool detener_ = false;
  // Last: its workers stop before anything they use goes.
  HilosDeTrabajo hilos_{m_, hay_tramo_, detener_};
};

}  // namespace nucleo::detalle
