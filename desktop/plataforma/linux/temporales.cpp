#include "plataforma/temporales.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

std::string carpeta_temporal() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

zavel::Resultado<bool> crear_carpeta_exclusiva(const std::string& ruta) {
  // mkdir never follows an existing name, links included, so a planted name only costs an
  // attempt. The folder is private: the shared /tmp is readable by everyone.
  if (mkdir(ruta.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return false;
  return ultimo_error_del_sistema();
}

}  // namespace plataforma
