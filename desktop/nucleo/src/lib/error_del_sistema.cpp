#include "nucleo/error_del_sistema.hpp"

#include <string.h>

namespace nucleo {

std::string texto_de_error_del_sistema(int numero) {
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not live in the buffer.
  const char* descripcion = strerror_r(numero, buffer, sizeof buffer);
  return std::string(descripcion) + " (os error " + std::to_string(numero) + ")";
}

}  // namespace nucleo
