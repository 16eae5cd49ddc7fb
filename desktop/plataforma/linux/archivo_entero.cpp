#include "plataforma/archivo_entero.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

// Closes on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the failure, which for a write may be the first sign of lost data.
  int cerrar() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

zavel::Resultado<DatosDeArchivo> datos_de_archivo(const std::string& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return zavel::fallo(descripcion_del_ultimo_error());
  DatosDeArchivo d;
  d.es_regular = S_ISREG(st.st_mode);
  d.es_carpeta = S_ISDIR(st.st_mode);
  d.tamano = static_cast<std::uint64_t>(st.st_size);
  if (st.st_mtim.tv_sec >= 0) {
    d.modificado_ms = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
                      static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000u;
  }
  return d;
}

zavel::Resultado<std::string> leer_archivo_entero(const std::string& ruta) {
  Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return zavel::fallo(descripcion_del_ultimo_error());
  // One byte past the reported size, so the read that finds the end needs no regrowth.
  std::size_t capacidad = 64 * 1024;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
    capacidad = static_cast<std::size_t>(st.st_size) + 1;
  }
  std::string bytes(capacidad, '\0');
  std::size_t usado = 0;
  for (;;) {
    if (usado == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd.get(), bytes.data() + usado, bytes.size() - usado);
    if (n < 0) {
      if (errno == EINTR) continue;
      return zavel::fallo(descripcion_del_ultimo_error());
    }
    if (n == 0) break;
    usado += static_cast<std::size_t>(n);
  }
  bytes.resize(usado);
  return bytes;
}

zavel::Resultado<void> guardar_archivo_entero(const std::string& ruta, std::string_view bytes,
                                              Permisos permisos) {
  const mode_t modo = permisos == Permisos::privados ? 0600 : 0666;
  Descriptor fd(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, modo));
  if (fd.get() < 0) return zavel::fallo(descripcion_del_ultimo_error());
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return zavel::fallo(descripcion_del_ultimo_error());
    }
    hecho += static_cast<std::size_t>(n);
  }
  if (fd.cerrar() != 0) return zavel::fallo(descripcion_del_ultimo_error());
  return {};
}

}  // namespace plataforma
