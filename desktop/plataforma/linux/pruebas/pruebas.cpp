/*
 * Creates a named pipe at the given path that only its owner may read or write.
 */
#include "plataforma/pruebas.hpp"

#include <sys/stat.h>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma::pruebas {

zavel::Resultado<void> crear_tuberia(const std::string& ruta) {
  if (::mkfifo(ruta.c_str(), 0600) != 0) return ultimo_error_del_sistema();
  return {};
}

}  // namespace plataforma::pruebas
