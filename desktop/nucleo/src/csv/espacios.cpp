// Trimming by the Unicode White_Space property.
#include "nucleo/lector_csv.hpp"

namespace nucleo {
namespace {

inline bool espacio_ascii(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

// Length of the White_Space character that starts at t[i], or 0.
std::size_t espacio_al_inicio(std::string_view t, std::size_t i) {
  const auto b = static_cast<unsigned char>(t[i]);
  if (espacio_ascii(b)) return 1;
  const std::size_t resto = t.size() - i;
  if (b == 0xC2 && resto >= 2) {
    const auto c = static_cast<unsigned char>(t[i + 1]);
    return (c == 0x85 || c == 0xA0) ? 2 : 0;
  }
  if (resto < 3) return 0;
  const auto c = static_cast<unsigned char>(t[i + 1]);
  const auto d = static_cast<unsigned char>(t[i + 2]);
  switch (b) {
    case 0xE1:  // U+1680
      return (c == 0x9A && d == 0x80) ? 3 : 0;
    case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
      if (c == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
      return (c == 0x81 && d == 0x9F) ? 3 : 0;
    case 0xE3:  // U+3000
      return (c == 0x80 && d == 0x80) ? 3 : 0;
    default:
      return 0;
  }
}

// Length of the White_Space character that ends at t[fin - 1], or 0. The text is valid UTF-8,
// so the lead byte found two or three back starts that character.
std::size_t espacio_al_final(std::string_view t, std::size_t fin) {
  const auto b = static_cast<unsigned char>(t[fin - 1]);
  if (b < 0x80) return espacio_ascii(b) ? 1 : 0;
  if (fin >= 2 && static_cast<unsigned char>(t[fin - 2]) == 0xC2) {
    return (b == 0x85 || b == 0xA0) ? 2 : 0;
  }
  if (fin >= 3) {
    const auto a = static_cast<unsigned char>(t[fin - 3]);
    if (a >= 0xE1 && a <= 0xE3) {
      return espacio_al_inicio(t, fin - 3) == 3 ? 3 : 0;
    }
  }
  return 0;
}

}  // namespace

std::string_view recortar_espacios(std::string_view t) {
  if (t.empty()) return t;
  const auto primero = static_cast<unsigned char>(t.front());
  const auto ultimo = static_cast<unsigned char>(t.back());
  // Most cells start and end with a plain printable character.
  if (primero > 0x20 && primero < 0x80 && ultimo > 0x20 && ultimo < 0x80) return t;
  std::size_t inicio = 0;
  while (inicio < t.size()) {
    const std::size_t k = espacio_al_inicio(t, inicio);
    if (k == 0) break;
    inicio += k;
  }
  std::size_t fin = t.size();
  while (fin > inicio) {
    const std::size_t k = espacio_al_final(t, fin);
    if (k == 0) break;
    fin -= k;
  }
  return t.substr(inicio, fin - inicio);
}

}  // namespace nucleo
