#include "plataforma/error_del_sistema.hpp"

#include <cerrno>
#include <cstring>

namespace plataforma {

std::string descripcion_de_error(int numero) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in buffer.
  const char* texto = strerror_r(numero, buffer, sizeof buffer);
  return std::string(texto) + " (os error " + std::to_string(numero) + ")";
}

std::string descripcion_del_ultimo_error() { return descripcion_de_error(errno); }

}  // namespace plataforma
