// The quote machine of delimited text: one state type, one transition table, line ends included
// (CR ends a line as LF does, and an LF right after a CR is dropped), so a reader fed raw bytes in
// blocks of any size splits them as one fed the normalised bytes one at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nucleo/utf8.hpp"
#include "plataforma/paginas_grandes.hpp"

namespace nucleo::detalle {

enum class Estado : std::uint8_t {
  fuera,           // outside quotes: a separator ends the field, a line end ends the record
  fuera_tras_cr,   // as fuera, right after a CR that ended a record: an LF here is dropped
  dentro,          // inside quotes: separators and line ends are text
  dentro_tras_cr,  // as dentro, right after a CR kept as LF: an LF here is dropped
  comilla,         // a quote inside quotes: a second quote is text, anything else leaves quotes
  error,           // the owner recorded an error: every byte is ignored
};
inline constexpr std::size_t kEstados = 6;

enum class Clase : std::uint8_t { otro, separador, comilla, lf, cr };
inline constexpr std::size_t kClases = 5;

enum class Accion : std::uint8_t {
  ninguna,          // the byte has no text: an opening or pending quote, an LF after a CR
  anexar,           // the byte joins the field
  anexar_lf,        // a CR inside quotes joins the field as LF
  anexar_comilla,   // the second of two quotes joins as one quote
  cerrar_campo,     // the field ends
  cerrar_registro,  // the field and the record end
};

struct Paso {
  Estado siguiente;
  Accion accion;
};

// The whole machine: the step for each state and class of byte.
const std::array<std::array<Paso, kClases>, kEstados>& transiciones();

// True when the bytes start with the UTF-8 byte-order mark EF BB BF.
bool empieza_con_bom(std::span<const unsigned char> bytes);

// A batch's decoded bytes: half a large page for a stretch's, as the reading threads fill fresh
// ones at the start of every reading and a small page each costs a fault of its own.
using BytesDeLote =
    std::basic_string<char, std::char_traits<char>, plataforma::AsignadorDeMediasPaginas<char>>;

// Splits bytes into fields and records. The fields of the current record are decoded (invalid
// UTF-8 repaired) and packed one after another in `bytes()`, after the bytes of the records the
// owner kept; the owner is called at each record end and decides whether to keep the record.
class Tokenizador {
 public:
  explicit Tokenizador(unsigned char separador);

  Estado estado() const { return estado_; }
  void reservar(std::size_t n) { bytes_.reserve(n); }
  // The input is known to be valid UTF-8 as a whole: as fields end at ASCII bytes, each field
  // is too, and need not be checked.
  void sin_validar() { validar_ = false; }
  void detener() { estado_ = Estado::error; }

  // Feeds bytes through the machine. At each record end calls `fin(i)`, with `i` the index of the
  // byte that ended it; stops at once when the owner stopped the machine. Gives the bytes used.
  template <class Fin>
  std::size_t empujar(std::span<const unsigned char> bytes, Fin&& fin);

  // The record that has ended (or is open): its fields.
  std::size_t campos() const { return fines_.size(); }
  std::string_view campo(std::size_t i) const {
    const std::size_t inicio = i == 0 ? inicio_registro_ : fines_[i - 1];
    return std::string_view(bytes_.data() + inicio, fines_[i] - inicio);
  }
  // Some byte or field of a record has been read and not yet ended.
  bool registro_abierto() const { return !fines_.empty() || usado_ > inicio_registro_; }
  // Between records, outside quotes: a place where the input can be cut.
  bool en_limite() const { return estado_ == Estado::fuera && !registro_abierto(); }
  void cerrar_campo() {
    const std::size_t inicio = fines_.empty() ? inicio_registro_ : fines_.back();
    if (validar_ && (entrada_dudosa_ || cola_dudosa_ || inicio < revisar_antes_de_)) {
      reparar_campo(inicio);
    }
    fines_.push_back(usado_);
  }

  // After a record ended: keep its bytes (they belong to the owner's batch) or drop them.
  void conservar_registro() {
    inicio_registro_ = usado_;
    fines_.clear();
  }
  void descartar_registro() {
    usado_ = inicio_registro_;
    fines_.clear();
    revisar_antes_de_ = std::min(revisar_antes_de_, usado_);
  }
  std::string_view bytes() const { return std::string_view(bytes_.data(), usado_); }
  // Takes the kept records' bytes; `nuevo` (emptied, its capacity kept) becomes the buffer, and an
  // open record moves to it.
  BytesDeLote tomar_bytes(BytesDeLote nuevo);

 private:
  // The length of the run of text bytes that starts at p, in the state outside or inside quotes.
  std::size_t largo_de_texto(const unsigned char* p, std::size_t n, bool fuera) const;
  // The input is checked as a whole, one piece at a time; only the fields that take bytes from a
  // piece with an ill-formed sequence, or from a character not yet finished, are checked alone.
  void revisar_entrada(std::span<const unsigned char> entrada);
  // The open field, from `inicio`, with each ill-formed sequence replaced.
  void reparar_campo(std::size_t inicio);
  void fin_de_entrada();
  // Room past the bytes in use for `n` more input bytes and one 16-byte store: the text is
  // written in place, without a check per field. Bytes past usado_ are scratch.
  void asegurar(std::size_t n) {
    if (bytes_.size() < usado_ + n + kHolgura) bytes_.resize(usado_ + n + kHolgura);
  }
  static constexpr std::size_t kHolgura = 16;
  // The input is taken in slices of this size, so that the room kept ahead stays small.
  static constexpr std::size_t kTramo = 64 << 10;

  unsigned char separador_;
  std::array<Clase, 256> clases_{};
  // Bytes that leave the state and the text as they are, apart from joining the field: a run of
  // them is taken in one append.
  std::array<bool, 256> texto_fuera_{};
  std::array<bool, 256> texto_dentro_{};
  Estado estado_ = Estado::fuera;
  bool validar_ = true;
  ValidadorUtf8 validador_;
  bool entrada_dudosa_ = false;       // the piece being split is not known to be valid
  bool cola_dudosa_ = false;          // the last piece ended inside a character
  std::size_t revisar_antes_de_ = 0;  // fields that start before this offset of bytes_ are checked
  BytesDeLote bytes_;
  std::size_t usado_ = 0;  // bytes_ in use
  std::size_t resto_ = 0;  // input bytes of the slice not yet taken, when the owner is called
  std::size_t inicio_registro_ = 0;
  std::vector<std::size_t> fines_;  // end of each ended field of the current record
};

template <class Fin>
std::size_t Tokenizador::empujar(std::span<const unsigned char> entrada, Fin&& fin) {
  const auto& tabla = transiciones();
  const unsigned char* p = entrada.data();
  const std::size_t n = entrada.size();
  std::size_t i = 0;
  if (estado_ == Estado::error) return 0;
  if (validar_) revisar_entrada(entrada);
  while (i < n) {
    const std::size_t tope = std::min(n, i + kTramo);
    asegurar(tope - i);
    while (i < tope) {
      if (estado_ == Estado::fuera || estado_ == Estado::dentro) {
        const std::size_t j = i + largo_de_texto(p + i, tope - i, estado_ == Estado::fuera);
        if (j > i) {
          char* destino = bytes_.data() + usado_;
          // Most runs are a field of a few bytes: one 16-byte copy, when the input has them.
          if (j - i <= 16 && i + 16 <= n) {
            std::memcpy(destino, p + i, 16);
          } else {
            std::memcpy(destino, p + i, j - i);
          }
          usado_ += j - i;
          i = j;
          if (i == tope) break;
        }
      }
      const unsigned char b = p[i++];
      const Paso paso =
          tabla[static_cast<std::size_t>(estado_)][static_cast<std::size_t>(clases_[b])];
      estado_ = paso.siguiente;
      switch (paso.accion) {
        case Accion::ninguna:
          break;
        case Accion::anexar:
          bytes_[usado_++] = static_cast<char>(b);
          break;
        case Accion::anexar_lf:
          bytes_[usado_++] = '\n';
          break;
        case Accion::anexar_comilla:
          bytes_[usado_++] = '"';
          break;
        case Accion::cerrar_campo:
          resto_ = tope - i;
          cerrar_campo();
          break;
        case Accion::cerrar_registro:
          resto_ = tope - i;
          cerrar_campo();
          fin(i - 1);
          if (estado_ == Estado::error) return i;
          break;
      }
    }
  }
  resto_ = 0;
  if (validar_) fin_de_entrada();
  return i;
}

inline std::size_t Tokenizador::largo_de_texto(const unsigned char* p, std::size_t n,
                                               bool fuera) const {
  std::size_t j = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a field's text is mostly a few of these, and only a byte that may
  // change the state (a superset of them is enough: the table has the last word) ends the run.
  const __m128i comilla = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8(fuera ? '\n' : '"');
  const __m128i sep = _mm_set1_epi8(fuera ? static_cast<char>(separador_) : '"');
  for (; j + 16 <= n; j += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comilla), _mm_cmpeq_epi8(v, cr)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, sep)));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(m));
    if (bits != 0) return j + static_cast<std::size_t>(__builtin_ctz(bits));
  }
#endif
  const auto& texto = fuera ? texto_fuera_ : texto_dentro_;
  while (j < n && texto[p[j]]) ++j;
  return j;
}

}  // namespace nucleo::detalle
