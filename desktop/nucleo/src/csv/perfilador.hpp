// Feeds every data row's cells to the column accumulators, either at once on the reading thread
// or, with worker threads, in batches: each worker owns a fixed share of the columns and applies
// the batches in file order, so each accumulator sees exactly the same values in the same order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nucleo/perfil.hpp"

namespace nucleo::detalle {

// One cell of a row: where its trimmed text lies in the row's bytes.
struct Celda {
  std::size_t inicio;
  std::size_t largo;
};

class Perfilador {
 public:
  // `hilos` 0 profiles on the caller's thread. The accumulators must outlive the profiler and
  // must not move.
  Perfilador(std::vector<AcumuladorDeColumna>& columnas, unsigned hilos);
  ~Perfilador();
  Perfilador(const Perfilador&) = delete;
  Perfilador& operator=(const Perfilador&) = delete;

  // One data row: exactly one cell per column, as positions in `bytes`. True when the row went
  // into the pending batch, which then owns `bytes` up to the row's end: the caller appends the
  // next record after it and calls enviar_si_lleno.
  bool anotar_fila(std::string_view bytes, std::span<const Celda> celdas);
  // Sends the pending batch when it is full, taking `bytes` (which is left empty, `inicio` 0).
  void enviar_si_lleno(std::string& bytes, std::size_t& inicio);
  // Sends what is pending (taking `bytes`) and waits until every row is in the accumulators.
  void terminar(std::string& bytes);

 private:
  struct Lote {
    std::string bytes;
    std::vector<Celda> celdas;  // row after row
    std::size_t filas = 0;
  };

  void enviar(std::string& bytes);
  void trabajar(unsigned yo);

  std::vector<AcumuladorDeColumna>& columnas_;
  std::unique_ptr<Lote> lote_;
  std::vector<std::thread> hilos_;

  std::mutex m_;
  std::condition_variable hay_trabajo_;
  std::condition_variable hay_sitio_;
  std::deque<std::shared_ptr<const Lote>> cola_;
  std::uint64_t primero_ = 0;             // sequence number of cola_.front()
  std::vector<std::uint64_t> siguiente_;  // per worker: the next batch it will apply
  bool detener_ = false;
};

}  // namespace nucleo::detalle
