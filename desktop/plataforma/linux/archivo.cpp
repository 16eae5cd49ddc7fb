#include "plataforma/archivo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "debajo.hpp"
#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

zavel::Error error_actual() { return zavel::fallo(descripcion_del_ultimo_error()); }

void cerrar(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

zavel::Resultado<Metadatos> metadatos(const std::string& ruta) {
  struct stat s {};
  if (::stat(ruta.c_str(), &s) != 0) return error_actual();
  return detalle::de_stat(s);
}

// ---- ArchivoDeLectura ---------------------------------------------------------------------

zavel::Resultado<ArchivoDeLectura> ArchivoDeLectura::abrir(const std::string& ruta) {
  detalle::Examinado abierto;
  if (!detalle::abrir_y_examinar(ruta, abierto)) return error_actual();
  return ArchivoDeLectura(abierto.fd, std::move(abierto.ruta), abierto.metadatos);
}

ArchivoDeLectura::ArchivoDeLectura(ArchivoDeLectura&& otro) noexcept
    : fd_(std::exchange(otro.fd_, -1)),
      legible_(std::exchange(otro.legible_, -1)),
      ruta_(std::move(otro.ruta_)),
      metadatos_(otro.metadatos_) {}

ArchivoDeLectura& ArchivoDeLectura::operator=(ArchivoDeLectura&& otro) noexcept {
  if (this != &otro) {
    cerrar(fd_);
    cerrar(legible_);
    fd_ = std::exchange(otro.fd_, -1);
    legible_ = std::exchange(otro.legible_, -1);
    ruta_ = std::move(otro.ruta_);
    metadatos_ = otro.metadatos_;
  }
  return *this;
}

ArchivoDeLectura::~ArchivoDeLectura() {
  cerrar(fd_);
  cerrar(legible_);
}

zavel::Resultado<int> ArchivoDeLectura::legible() {
  if (legible_ >= 0) return legible_;
  if (metadatos_.clase == ClaseDeArchivo::carpeta)
    return zavel::fallo(descripcion_de_error(EISDIR));
  if (metadatos_.clase != ClaseDeArchivo::corriente) {
    return zavel::fallo(descripcion_de_error(EINVAL));
  }
  // Through the descriptor's own link: the same file, whatever its name means by now.
  const std::string propio = "/proc/self/fd/" + std::to_string(fd_);
  int fd;
  do {
    fd = ::open(propio.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return error_actual();
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    const int numero = errno != 0 ? errno : EINVAL;
    ::close(fd);
    return zavel::fallo(descripcion_de_error(numero));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  legible_ = fd;
  return legible_;
}

zavel::Resultado<ArchivoDeLectura> ArchivoDeLectura::otra_lectura() const {
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return error_actual();
  // Its own open for reading, through the duplicate, when it first reads: its own position.
  return ArchivoDeLectura(fd, ruta_, metadatos_);
}

zavel::Resultado<void> ArchivoDeLectura::preparar_lectura() {
  auto fd = legible();
  if (!fd) return std::move(fd).como_error();
  return {};
}

zavel::Resultado<void> ArchivoDeLectura::posicionar(std::uint64_t desde) {
  auto fd = legible();
  if (!fd) return std::move(fd).como_error();
  if (desde > static_cast<std::uint64_t>(INT64_MAX)) {
    return zavel::fallo(descripcion_de_error(EINVAL));
  }
  if (::lseek(*fd, static_cast<off_t>(desde), SEEK_SET) < 0) return error_actual();
  return {};
}

zavel::Resultado<std::size_t> ArchivoDeLectura::leer(void* destino, std::size_t n) {
  auto fd = legible();
  if (!fd) return std::move(fd).como_error();
  for (;;) {
    const ssize_t r = ::read(*fd, destino, n);
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno == EINTR) continue;
    return error_actual();
  }
}

zavel::Resultado<std::string> ArchivoDeLectura::leer_todo() {
  std::string bytes(static_cast<std::size_t>(metadatos_.tamano) + 1, '\0');
  std::size_t usado = 0;
  for (;;) {
    // A file that grew since the open is read to its end all the same.
    if (usado == bytes.size())
      bytes.resize(bytes.size() + std::max<std::size_t>(65'536, usado / 2));
    auto n = leer(bytes.data() + usado, bytes.size() - usado);
    if (!n) return std::move(n).como_error();
    if (*n == 0) break;
    usado += *n;
  }
  bytes.resize(usado);
  return bytes;
}

}  // namespace plataforma
