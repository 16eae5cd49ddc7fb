/*
 * Opens a file read-only and closes it on destruction, reads from it while retrying interrupted
 * calls, and finds a path's last component without touching the filesystem.
 */
#include "archivo.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nucleo/error_del_sistema.hpp"

namespace nucleo::detalle {

zavel::Resultado<ArchivoDeLectura> ArchivoDeLectura::abrir(const std::filesystem::path& ruta) {
  int fd;
  // An open interrupted by a signal is simply tried again.
  do {
    // Non-blocking, so a FIFO put in place of the file never holds the reading thread.
    fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return zavel::fallo(texto_de_error_del_sistema(errno));
  }
  // The descriptor is wrapped before fstat, so it is closed on every way out.
  ArchivoDeLectura archivo(fd);
  struct stat s {};
  // Only a regular file goes back to blocking reads; a FIFO or device stays non-blocking, so its
  // read can fail with EAGAIN instead of waiting.
  if (::fstat(fd, &s) == 0 && S_ISREG(s.st_mode)) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  return archivo;
}

ArchivoDeLectura::~ArchivoDeLectura() {
  // A moved-from object holds -1 and closes nothing.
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

// Works on views of the input, so the result lives only as long as the caller's string. For
// example, "a/b.csv/." drops ".", then gives "b.csv", while "/" strips to empty and gives nothing.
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
