#include "plataforma/memoria_compartida.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

zavel::Resultado<MemoriaCompartida> MemoriaCompartida::con(
    std::string_view nombre, std::initializer_list<std::string_view> trozos) {
  const std::string n(nombre);
  const int fd = memfd_create(n.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return zavel::fallo(descripcion_del_ultimo_error());
  std::uint64_t tamano = 0;
  for (auto t : trozos) tamano += t.size();
  MemoriaCompartida m(fd, tamano);
  // Written, not mapped: the pages never count in this process's resident memory.
  for (auto t : trozos) {
    std::size_t hecho = 0;
    while (hecho < t.size()) {
      const ssize_t r = write(fd, t.data() + hecho, t.size() - hecho);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return zavel::fallo(descripcion_del_ultimo_error());
      if (r == 0) return zavel::fallo(descripcion_de_error(EIO));
      hecho += static_cast<std::size_t>(r);
    }
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return zavel::fallo(descripcion_del_ultimo_error());
  return m;
}

MemoriaCompartida::MemoriaCompartida(MemoriaCompartida&& otra) noexcept
    : fd_(std::exchange(otra.fd_, -1)), tamano_(otra.tamano_) {}

MemoriaCompartida& MemoriaCompartida::operator=(MemoriaCompartida&& otra) noexcept {
  if (this != &otra) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(otra.fd_, -1);
    tamano_ = otra.tamano_;
  }
  return *this;
}

MemoriaCompartida::~MemoriaCompartida() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace plataforma
