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
  return zavel::fallo(descripcion_del_ultimo_error());
}

zavel::Resultado<void> escribir_archivo_entero(const std::string& ruta,
                                               std::string_view contenido) {
  const int fd = open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return zavel::fallo(descripcion_del_ultimo_error());
  const char* p = contenido.data();
  std::size_t quedan = contenido.size();
  while (quedan > 0) {
    const ssize_t n = write(fd, p, quedan);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      close(fd);
      return zavel::fallo(descripcion_de_error(e));
    }
    p += n;
    quedan -= static_cast<std::size_t>(n);
  }
  // A full disk may only show at close on some file systems.
  if (close(fd) != 0 && errno != EINTR) return zavel::fallo(descripcion_del_ultimo_error());
  return {};
}

}  // namespace plataforma
