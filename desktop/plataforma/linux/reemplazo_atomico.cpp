#include "plataforma/reemplazo_atomico.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

// Closes on scope exit; removes the temporary file unless it was renamed into place.
struct Temporal {
  int fd = -1;
  std::string ruta;
  bool colocado = false;
  ~Temporal() {
    if (fd >= 0) close(fd);
    if (!colocado && !ruta.empty()) unlink(ruta.c_str());
  }
};

zavel::Error error_actual() { return zavel::fallo(descripcion_del_ultimo_error()); }

}  // namespace

zavel::Resultado<void> reemplazar_atomicamente(const std::string& destino,
                                               std::string_view contenido) {
  struct stat original {};
  if (stat(destino.c_str(), &original) != 0) return error_actual();
  const auto barra = destino.rfind('/');
  const std::string carpeta = barra == std::string::npos ? "." : destino.substr(0, barra + 1);

  Temporal t;
  t.ruta = destino + ".nuevo-XXXXXX";
  t.fd = mkostemp(t.ruta.data(), O_CLOEXEC);
  if (t.fd < 0) {
    t.ruta.clear();
    return error_actual();
  }
  if (fchmod(t.fd, original.st_mode & 07777) != 0) return error_actual();
  const char* p = contenido.data();
  size_t falta = contenido.size();
  while (falta > 0) {
    ssize_t n = write(t.fd, p, falta);
    if (n < 0) {
      if (errno == EINTR) continue;
      return error_actual();
    }
    p += n;
    falta -= static_cast<size_t>(n);
  }
  if (fsync(t.fd) != 0) return error_actual();
  if (rename(t.ruta.c_str(), destino.c_str()) != 0) return error_actual();
  t.colocado = true;
  // Make the rename itself durable.
  int dir = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

zavel::Resultado<std::string> programa_en_ejecucion() {
  char ruta[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", ruta, sizeof ruta - 1);
  if (n < 0) return error_actual();
  return std::string(ruta, static_cast<size_t>(n));
}

}  // namespace plataforma
