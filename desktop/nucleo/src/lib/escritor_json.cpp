#include "escritor_json.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace nucleo::detalle {

void EscritorJson::entero(std::uint64_t v) {
  coma();
  char buf[24];
  // 24 bytes hold the 20 digits of the largest uint64_t.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void EscritorJson::real(double v) {
  coma();
  if (!std::isfinite(v)) {
    out_.append("null");
    return;
  }
  char buf[32];
  // to_chars with no format gives the shortest digits that read back to the same double.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  const std::string_view digitos(buf, static_cast<std::size_t>(r.ptr - buf));
  out_.append(digitos);
  // Keep a real recognisable as one, as the shell's other replies write it.
  if (digitos.find_first_of(".e") == std::string_view::npos) {
    out_.append(".0");
  }
}

namespace {

// se_escapa() as a table, for the loops over every byte of a text.
constexpr auto kEscapar = [] {
  // The table is built at compile time from se_escapa.
  std::array<bool, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c) t[c] = se_escapa(static_cast<unsigned char>(c));
  return t;
}();

constexpr char kHex[] = "0123456789abcdef";
// The bytes with a short escape, and its letter.
constexpr std::string_view kCortos = "\"\\\b\f\n\r\t";
// Each byte pairs with the letter at the same index, so '\n' at index 4 becomes 'n'.
constexpr std::string_view kLetras = "\"\\bfnrt";

}  // namespace

std::size_t largo_de_cadena_json(std::string_view s) {
  std::size_t largo = s.size() + 2;
  if (!necesita_escape(s)) return largo;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (kEscapar[b]) largo += kCortos.find(c) != std::string_view::npos ? 1 : 5;
  }
  return largo;
}

char* escribir_cadena_json(char* d, std::string_view s) {
  // With no byte to escape, the per-byte loop is skipped entirely.
  if (!necesita_escape(s)) return escribir_sin_escape(d, s);
  *d++ = '"';
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (!kEscapar[b]) {
      *d++ = c;
      continue;
    }
    *d++ = '\\';
    const std::size_t k = kCortos.find(c);
    if (k != std::string_view::npos) {
      *d++ = kLetras[k];
    } else {
      d[0] = 'u';
      d[1] = '0';
      d[2] = '0';
      d[3] = kHex[b >> 4];
      d[4] = kHex[b & 0x0F];
      d += 5;
    }
  }
  *d++ = '"';
  return d;
}

void anexar_cadena_json(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t desde = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!kEscapar[c]) continue;
    // The run of bytes since the last escape is copied in one append.
    out.append(s.data() + desde, i - desde);
    desde = i + 1;
    out.push_back('\\');
    const std::size_t k = kCortos.find(static_cast<char>(c));
    if (k != std::string_view::npos) {
      out.push_back(kLetras[k]);
    } else {
      out.append("u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  out.append(s.data() + desde, s.size() - desde);
  out.push_back('"');
}

}  // namespace nucleo::detalle
