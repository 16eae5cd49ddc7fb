// A small appending JSON writer for the large reply of a table reading. The caller writes keys
// in ascending byte order; texts must be valid UTF-8.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nucleo::detalle {

// Appends `s` as a JSON string, quotes included.
void anexar_cadena_json(std::string& out, std::string_view s);

// A byte a JSON string cannot hold as it is: a control, the quote, the backslash.
constexpr bool se_escapa(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// True when some byte of `s` needs an escape in a JSON string. Inline, with loads of fixed size:
// it runs once per cell of a sample.
inline bool necesita_escape(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n >= 16) {
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i comilla = _mm_set1_epi8('"');
    const __m128i barra = _mm_set1_epi8('\\');
    const auto bloque = [&](const char* q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i m =
          _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, control), v),
                       _mm_or_si128(_mm_cmpeq_epi8(v, comilla), _mm_cmpeq_epi8(v, barra)));
      return _mm_movemask_epi8(m) != 0;
    };
    for (std::size_t i = 0; i + 16 <= n; i += 16) {
      if (bloque(p + i)) return true;
    }
    return bloque(p + n - 16);
#else
    for (std::size_t i = 0; i < n; ++i) {
      if (se_escapa(static_cast<unsigned char>(p[i]))) return true;
    }
    return false;
#endif
  }
  // Eight bytes at a time in a word: two loads that overlap cover 4 to 16 bytes.
  constexpr std::uint64_t k01 = 0x0101010101010101;
  constexpr std::uint64_t k80 = 0x8080808080808080;
  const auto alguno = [](std::uint64_t x) {
    const auto menor = [](std::uint64_t y, std::uint64_t b) { return (y - k01 * b) & ~y & k80; };
    return (menor(x, 0x20) | menor(x ^ (k01 * '"'), 1) | menor(x ^ (k01 * '\\'), 1)) != 0;
  };
  if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    return alguno(a) || alguno(b);
  }
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return alguno(std::uint64_t{a} | std::uint64_t{b} << 32);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (se_escapa(static_cast<unsigned char>(p[i]))) return true;
  }
  return false;
}

// The bytes of `s` as a JSON string, quotes included.
std::size_t largo_de_cadena_json(std::string_view s);

// Writes `s` as a JSON string, quotes included, at `destino`, which has room for
// largo_de_cadena_json(s) bytes; gives the end of what it wrote.
char* escribir_cadena_json(char* destino, std::string_view s);

// Copies `n` bytes with moves of fixed size, for the short texts of most cells.
inline void copiar_corto(char* destino, const char* origen, std::size_t n) {
  if (n >= 16) {
    std::memcpy(destino, origen, n);
  } else if (n >= 8) {
    std::memcpy(destino, origen, 8);
    std::memcpy(destino + n - 8, origen + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(destino, origen, 4);
    std::memcpy(destino + n - 4, origen + n - 4, 4);
  } else if (n > 0) {
    destino[0] = origen[0];
    destino[n / 2] = origen[n / 2];
    destino[n - 1] = origen[n - 1];
  }
}

// Writes `s`, which needs no escape, between quotes at `destino`; gives the end of what it wrote.
inline char* escribir_sin_escape(char* destino, std::string_view s) {
  *destino++ = '"';
  copiar_corto(destino, s.data(), s.size());
  destino += s.size();
  *destino++ = '"';
  return destino;
}

class EscritorJson {
 public:
  std::string& texto() { return out_; }
  void reservar(std::size_t n) { out_.reserve(n); }

  void abrir_objeto() { abrir('{'); }
  void cerrar_objeto() { cerrar('}'); }
  void abrir_lista() { abrir('['); }
  void cerrar_lista() { cerrar(']'); }
  // The value follows: w.clave("n").entero(3).
  EscritorJson& clave(std::string_view k) {
    coma();
    cadena_sin_coma(k);
    out_.push_back(':');
    primero_ = true;
    return *this;
  }
  void cadena(std::string_view s) {
    coma();
    cadena_sin_coma(s);
  }
  void entero(std::uint64_t v);
  // Shortest digits that read back to the same double; null when not finite.
  void real(double v);
  void booleano(bool v) {
    coma();
    out_.append(v ? "true" : "false");
  }
  // Already-written JSON text.
  void crudo(std::string_view json) {
    coma();
    out_.append(json);
  }

 private:
  void abrir(char c) {
    coma();
    out_.push_back(c);
    primero_ = true;
  }
  void cerrar(char c) {
    out_.push_back(c);
    primero_ = false;
  }
  void coma() {
    if (!primero_) out_.push_back(',');
    primero_ = false;
  }
  void cadena_sin_coma(std::string_view s) { anexar_cadena_json(out_, s); }

  std::string out_;
  bool primero_ = true;
};

}  // namespace nucleo::detalle
