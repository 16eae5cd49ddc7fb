#include "plataforma/archivo_entero.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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
