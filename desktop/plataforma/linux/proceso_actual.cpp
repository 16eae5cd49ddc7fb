/*
 * Reports the process id and the folder holding the running executable, as read from the
 * /proc/self/exe link.
 */
#include "plataforma/proceso_actual.hpp"

#include <unistd.h>

#include <climits>

namespace plataforma {

unsigned long id_del_proceso() { return static_cast<unsigned long>(getpid()); }

std::optional<std::string> carpeta_del_ejecutable() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // A link that fills the whole buffer may be cut short, so it is rejected.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  std::string ruta(buffer, static_cast<size_t>(n));
  const auto barra = ruta.rfind('/');
  if (barra == std::string::npos) return std::nullopt;
  // An executable at the root, such as /prog, gives "/" rather than an empty folder.
  ruta.resize(barra == 0 ? 1 : barra);
  return ruta;
}

}  // namespace plataforma
