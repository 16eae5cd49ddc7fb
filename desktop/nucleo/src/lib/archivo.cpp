#include "archivo.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "nucleo/error_del_sistema.hpp"

namespace nucleo::detalle {

zavel::Resultado<ArchivoDeLectura> ArchivoDeLectura::abrir(const std::filesystem::path& ruta) {
  int fd;
  do {
    fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return zavel::fallo(texto_de_error_del_sistema(errno));
  }
  return ArchivoDeLectura(fd);
}

ArchivoDeLectura::~ArchivoDeLectura() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

zavel::Resultado<std::size_t> ArchivoDeLectura::leer(void* destino, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd_, destino, n);
    if (r >= 0) {
      return static_cast<std::size_t>(r);
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EPIPE) {
      return std::size_t{0};
    }
    return zavel::fallo(texto_de_error_del_sistema(errno));
  }
}

std::optional<std::string_view> componente_final(std::string_view ruta) {
  for (;;) {
    while (!ruta.empty() && ruta.back() == '/') {
      ruta.remove_suffix(1);
    }
    const std::size_t barra = ruta.rfind('/');
    const std::string_view ultimo = barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
    if (ultimo == "." && barra != std::string_view::npos) {
      ruta = ruta.substr(0, barra);
      continue;
    }
    if (ultimo.empty() || ultimo == "." || ultimo == "..") {
      return std::nullopt;
    }
    return ultimo;
  }
}

}  // namespace nucleo::detalle
