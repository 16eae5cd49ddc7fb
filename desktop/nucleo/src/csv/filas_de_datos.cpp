#include "filas_de_datos.hpp"

#include <algorithm>

#include "nucleo/lector_csv.hpp"
#include "nucleo/utf8.hpp"

namespace nucleo::detalle {

namespace {
constexpr std::size_t kLibresMax = 32;
}  // namespace

FilasDeDatos ReservaDeFilas::tomar() {
  std::lock_guard<std::mutex> l(m_);
  if (libres_.empty()) return {};
  FilasDeDatos f = std::move(libres_.back());
  libres_.pop_back();
  return f;
}

void ReservaDeFilas::devolver(FilasDeDatos&& filas) {
  // The bytes keep their length: the tokenizer writes over them (Tokenizador::tomar_bytes).
  filas.celdas.clear();
  filas.apartadas.clear();
  filas.fines.clear();
  filas.filas = 0;
  filas.filas_de_muestra = 0;
  std::lock_guard<std::mutex> l(m_);
  // More than the batches that can be in flight at once (two stretches per reading thread, the
  // profiler's queue, the reader's own): one dropped here is mapped and faulted in again for the
  // next batch, and no more batches are ever kept than were in flight together.
  if (libres_.size() < kLibresMax) libres_.push_back(std::move(filas));
}

namespace {

// Most cells start and end with a printable ASCII byte: nothing to trim, and no call.
inline std::string_view recortada(std::string_view t) {
  if (!t.empty()) {
    const auto a = static_cast<unsigned char>(t.front());
    const auto z = static_cast<unsigned char>(t.back());
    if (a > 0x20 && a < 0x80 && z > 0x20 && z < 0x80) return t;
  }
  return recortar_espacios(t);
}

}  // namespace

Fila anotar_fila(Tokenizador& t, std::size_t columnas, FilasDeDatos& filas, std::uint64_t fin) {
  const std::size_t campos = t.campos();
  const std::size_t antes = filas.celdas.size();
  const std::size_t apartadas_antes = filas.apartadas.size();
  const char* base = t.bytes().data();
  bool en_blanco = true;
  for (std::size_t i = 0; i < campos && i < columnas; ++i) {
    const std::string_view v = recortada(t.campo(i));
    en_blanco = en_blanco && v.empty();
    filas.anotar_celda(static_cast<std::size_t>(v.data() - base), v.size());
  }
  // Fields past the header's count only matter when the record is not blank.
  for (std::size_t i = columnas; en_blanco && i < campos; ++i) {
    en_blanco = recortada(t.campo(i)).empty();
  }
  if (en_blanco || campos > columnas) {
    filas.celdas.resize(antes);
    filas.apartadas.resize(apartadas_antes);
    t.descartar_registro();
    return en_blanco ? Fila::en_blanco : Fila::demasiados_campos;
  }
  filas.celdas.resize(antes + columnas, Celda{0, 0});
  filas.fines.push_back(fin);
  ++filas.filas;
  t.conservar_registro();
  return Fila::anotada;
}

}  // namespace nucleo::detalle

namespace nucleo::detalle {

TrozoLeido leer_trozo(std::span<const unsigned char> bytes, std::uint64_t inicio,
                      unsigned char separador, std::size_t columnas, FilasDeDatos filas,
                      std::size_t largo_de_registro) {
  TrozoLeido trozo;
  trozo.largo = bytes.size();
  Tokenizador t(separador);
  t.tomar_bytes(std::move(filas.bytes));
  trozo.filas = std::move(filas);
  // Room that takes half a large page takes all of it, the string's terminator among it: a batch
  // used again for a longer stretch is not moved, nor its old bytes copied.
  t.reservar(plataforma::sitio_en_medias_paginas(bytes.size() + bytes.size() / 8 + 1) - 1);
  if (es_utf8_valido(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    t.sin_validar();
  }
  // Room for rows of three quarters of the records so far (of 64 bytes when none were seen):
  // growing the cells costs a copy and fresh pages each time. Rows of 32 bytes at the least, as
  // blank lines count among the records and take no cells. Room that takes half a large page
  // takes all of it, so that a batch used again for a longer stretch keeps its cells where they
  // are.
  const std::size_t largo =
      largo_de_registro > 0 ? std::max<std::size_t>(largo_de_registro * 3 / 4, 32) : 64;
  const std::size_t celdas = (bytes.size() / largo + 16) * columnas;
  trozo.filas.celdas.reserve(plataforma::sitio_en_medias_paginas(celdas * sizeof(Celda)) /
                             sizeof(Celda));
  t.empujar(bytes, [&](std::size_t i) {
    ++trozo.registros;
    const std::size_t campos = t.campos();
    if (anotar_fila(t, columnas, trozo.filas, inicio + i) == Fila::demasiados_campos) {
      trozo.fallo = TrozoLeido::Fallo{trozo.registros, campos, inicio + i};
      t.detener();
    }
  });
  trozo.filas.bytes = t.tomar_bytes(BytesDeLote());
  return trozo;
}

}  // namespace nucleo::detalle
