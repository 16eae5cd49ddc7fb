#include "plataforma/archivo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

Metadatos de_stat(const struct stat& s) {
  Metadatos m;
  m.tamano = s.st_size > 0 ? static_cast<std::uint64_t>(s.st_size) : 0;
  if (S_ISREG(s.st_mode)) {
    m.clase = ClaseDeArchivo::corriente;
  } else if (S_ISDIR(s.st_mode)) {
    m.clase = ClaseDeArchivo::carpeta;
  } else {
    m.clase = ClaseDeArchivo::otra;
  }
  return m;
}

}  // namespace

zavel::Resultado<Metadatos> metadatos(const std::string& ruta) {
  struct stat s {};
  if (::stat(ruta.c_str(), &s) != 0) return zavel::fallo(descripcion_del_ultimo_error());
  return de_stat(s);
}

zavel::Resultado<ArchivoDeLectura> ArchivoDeLectura::abrir(const std::string& ruta) {
  int fd;
  do {
    fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return zavel::fallo(descripcion_del_ultimo_error());
  ArchivoDeLectura archivo(fd);
  struct stat s {};
  if (::fstat(fd, &s) != 0) return zavel::fallo(descripcion_del_ultimo_error());
  if (S_ISDIR(s.st_mode)) return zavel::fallo(descripcion_de_error(EISDIR));
  // A regular file reads the same without the flag; a pipe keeps it, so a read never waits.
  if (S_ISREG(s.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return archivo;
}

ArchivoDeLectura::~ArchivoDeLectura() {
  if (fd_ >= 0) ::close(fd_);
}

zavel::Resultado<Metadatos> ArchivoDeLectura::metadatos() const {
  struct stat s {};
  if (::fstat(fd_, &s) != 0) return zavel::fallo(descripcion_del_ultimo_error());
  return de_stat(s);
}

zavel::Resultado<void> ArchivoDeLectura::posicionar(std::uint64_t desde) {
  if (desde > static_cast<std::uint64_t>(INT64_MAX))
    return zavel::fallo(descripcion_de_error(EINVAL));
  if (::lseek(fd_, static_cast<off_t>(desde), SEEK_SET) < 0) {
    return zavel::fallo(descripcion_del_ultimo_error());
  }
  return {};
}

zavel::Resultado<std::size_t> ArchivoDeLectura::leer(void* destino, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd_, destino, n);
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno == EINTR) continue;
    if (errno == EPIPE) return std::size_t{0};
    return zavel::fallo(descripcion_del_ultimo_error());
  }
}

}  // namespace plataforma
