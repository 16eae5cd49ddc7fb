// The reference every faster feed of the reader is held to: the bytes one at a time, line ends
// turned into LF on the way (a CR LF pair as one).
#pragma once

#include <span>

#include "nucleo/lector_csv.hpp"

namespace nucleo::detalle {

inline void empujar_byte_a_byte(LectorCsv& lector, std::span<const unsigned char> bytes) {
  bool cr = false;
  for (unsigned char b : bytes) {
    if (cr && b == '\n') {
      cr = false;
      continue;
    }
    cr = b == '\r';
    lector.empujar_caracter(cr ? '\n' : b);
  }
}

}  // namespace nucleo::detalle
