#include "configuracion/icono.hpp"

#include <array>
#include <cstdint>

namespace zavel::configuracion {

namespace {

constexpr int kLado = 16;
using Pixeles = std::array<std::uint8_t, kLado * kLado * 4>;

// A white "Z" on a teal tile with cut corners, drawn at compile time.
constexpr Pixeles dibujar() {
  Pixeles p{};
  for (int y = 0; y < kLado; ++y) {
    for (int x = 0; x < kLado; ++x) {
      const int dx = x < 8 ? x : kLado - 1 - x;
      const int dy = y < 8 ? y : kLado - 1 - y;
      const bool esquina = dx + dy < 2;
      const bool barra = (y == 3 || y == 4 || y == 11 || y == 12) && x >= 4 && x <= 11;
      // The diagonal runs from (11, 5) down to (4, 10), two pixels wide.
      const int d = 11 - (y - 5) * 7 / 5;
      const bool diagonal = y >= 5 && y <= 10 && (x == d || x == d - 1);
      std::uint8_t r = 0x1f, g = 0x7a, b = 0x8c, a = 0xff;
      if (esquina) r = g = b = a = 0;
      if (barra || diagonal) r = g = b = 0xff;
      const int i = (y * kLado + x) * 4;
      p[i] = r;
      p[i + 1] = g;
      p[i + 2] = b;
      p[i + 3] = a;
    }
  }
  return p;
}

constexpr Pixeles kIcono = dibujar();

}  // namespace

marco::Icono icono_de_ventana() { return {kLado, kLado, kIcono}; }

}  // namespace zavel::configuracion
