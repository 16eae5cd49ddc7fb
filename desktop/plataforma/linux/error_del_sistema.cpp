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

zavel::Error error_del_sistema(int numero) { return zavel::fallo(descripcion_de_error(numero)); }

zavel::Error ultimo_error_del_sistema() { return error_del_sistema(errno); }

}  // namespace plataforma
