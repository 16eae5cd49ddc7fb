// Data rows as the profiler takes them: the rows' decoded bytes and, per row, one cell per
// column; and the one rule that turns a record into such a row.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/paginas_grandes.hpp"
#include "tokenizador.hpp"

namespace nucleo::detalle {

// One cell of a row: where its trimmed text lies in the batch's bytes. Four bytes each way: a
// batch's cells take as much memory as its bytes, or more. A cell that starts or ends gigabytes
// in (a record of gigabytes) is kept apart.
struct Celda {
  std::uint32_t inicio;  // with kApartada: the index of the cell in FilasDeDatos::apartadas
  std::uint32_t largo;
};
inline constexpr std::uint32_t kApartada = ~std::uint32_t{0};

struct FilasDeDatos {
  BytesDeLote bytes;
  // Row after row, one per column: a megabyte or so a batch, fresh for the first batches.
  std::vector<Celda, plataforma::AsignadorDeMediasPaginas<Celda>> celdas;
  std::vector<std::pair<std::size_t, std::size_t>> apartadas;  // start and length
  // Per row: the position, in the reader's input, of the byte that ended it.
  std::vector<std::uint64_t> fines;
  std::size_t filas = 0;
  std::size_t filas_de_muestra = 0;  // the first rows that also join the sample
  // Starts and lengths from this one on are kept apart: kApartada but in tests.
  std::size_t limite_en_celda = kApartada;

  void anotar_celda(std::size_t inicio, std::size_t largo) {
    if (inicio < limite_en_celda && largo < limite_en_celda) {
      celdas.push_back(
          Celda{static_cast<std::uint32_t>(inicio), static_cast<std::uint32_t>(largo)});
    } else {
      celdas.push_back(Celda{static_cast<std::uint32_t>(apartadas.size()), kApartada});
      apartadas.emplace_back(inicio, largo);
    }
  }
  std::string_view texto(const Celda& k) const {
    if (k.largo != kApartada) [[likely]]
      return std::string_view(bytes.data() + k.inicio, k.largo);
    const auto& [inicio, largo] = apartadas[k.inicio];
    return std::string_view(bytes.data() + inicio, largo);
  }
  std::string_view celda(std::size_t fila, std::size_t columnas, std::size_t c) const {
    return texto(celdas[fila * columnas + c]);
  }
};

// Batches that every column has taken, kept with their memory for the next ones: fresh memory
// costs a page fault per page, on every batch.
class ReservaDeFilas {
 public:
  // An empty batch, with the capacity of a used one when there is one.
  FilasDeDatos tomar();
  void devolver(FilasDeDatos&& filas);

 private:
  std::mutex m_;
  std::vector<FilasDeDatos> libres_;
};

enum class Fila { en_blanco, demasiados_campos, anotada };

// The record that just ended in `t`, after the header: trimmed, a blank record is dropped and one
// with more fields than `columnas` refused; otherwise its cells join `filas` (the missing ones
// empty) and `t` keeps its bytes. `fin` is where the record ended.
Fila anotar_fila(Tokenizador& t, std::size_t columnas, FilasDeDatos& filas, std::uint64_t fin);

}  // namespace nucleo::detalle

namespace nucleo::detalle {

// A stretch of input that starts and ends between records, read apart from the reader: its rows,
// how many records it held (blank ones too) and the first row refused, if any.
struct TrozoLeido {
  struct Fallo {
    std::uint64_t registro;  // 1-based within the stretch
    std::size_t campos;
    std::uint64_t fin;  // where the refused record ended, in the reader's input
  };
  FilasDeDatos filas;
  std::uint64_t registros = 0;
  std::uint64_t largo = 0;  // bytes of input
  std::optional<Fallo> fallo;
};

// Reads `bytes`, which begin at position `inicio` of the reader's input, between records and
// outside quotes, and end right after a record; `columnas` is the header's count of names.
// `filas` is an empty batch to fill; `largo_de_registro`, the bytes of a record so far (0: not
// known), sizes its cells.
TrozoLeido leer_trozo(std::span<const unsigned char> bytes, std::uint64_t inicio,
                      unsigned char separador, std::size_t columnas, FilasDeDatos filas = {},
                      std::size_t largo_de_registro = 0);

}  // namespace nucleo::detalle
