/*
 * Reads files named by path through descriptors opened with no access (O_PATH), opening a real
 * read descriptor only when it is first needed. `ArchivoDeLectura::abrir` opens and examines the
 * path with `detalle::abrir_y_examinar`. `legible` reopens that descriptor for reading and caches
 * the result in `legible_`. `preparar_lectura`, `posicionar`, `leer` and `leer_todo` all go
 * through `legible`, so they share one file position. `otra_lectura` copies the no-access
 * descriptor, so the copy opens its own read descriptor and keeps its own position.
 */
#include "plataforma/archivo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "debajo.hpp"
#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

zavel::Resultado<Metadatos> metadatos(const std::string& ruta) {
  struct stat s {};
  // `stat` follows links, so the metadata is that of the link's target.
  if (::stat(ruta.c_str(), &s) != 0) return ultimo_error_del_sistema();
  return detalle::de_stat(s);
}

// ---- ArchivoDeLectura ---------------------------------------------------------------------

zavel::Resultado<ArchivoDeLectura> ArchivoDeLectura::abrir(const std::string& ruta) {
  detalle::Examinado abierto;
  if (!detalle::abrir_y_examinar(ruta, abierto)) return ultimo_error_del_sistema();
  return ArchivoDeLectura(std::move(abierto.fd), std::move(abierto.ruta), abierto.metadatos);
}

zavel::Resultado<int> ArchivoDeLectura::legible() {
  // After the first success the same descriptor is reused, so successive reads and seeks share its
  // position.
  if (legible_.abierto()) return legible_.numero();
  // Only regular files can be read: a folder gives EISDIR, and anything else (device, fifo,
  // socket) gives EINVAL before anything is opened.
  if (metadatos_.clase == ClaseDeArchivo::carpeta) return error_del_sistema(EISDIR);
  if (metadatos_.clase != ClaseDeArchivo::corriente) return error_del_sistema(EINVAL);
  // Through the descriptor's own link: the same file, whatever its name means by now.
  const std::string propio = "/proc/self/fd/" + std::to_string(fd_.numero());
  int numero;
  do {
    // O_NONBLOCK keeps the open itself from waiting; it is cleared below once fstat has confirmed
    // a regular file. O_NOCTTY keeps a terminal from becoming the controlling one.
    numero = ::open(propio.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (numero < 0 && errno == EINTR);
  Descriptor fd(numero);
  if (!fd.abierto()) return ultimo_error_del_sistema();
  struct stat s {};
  if (::fstat(fd.numero(), &s) != 0) return ultimo_error_del_sistema();
  // The kind is checked again on the descriptor actually opened, not only on the metadata taken at
  // `abrir`.
  if (!S_ISREG(s.st_mode)) return error_del_sistema(EINVAL);
  ::fcntl(fd.numero(), F_SETFL, ::fcntl(fd.numero(), F_GETFL) & ~O_NONBLOCK);
  legible_ = std::move(fd);
  return legible_.numero();
}

zavel::Resultado<ArchivoDeLectura> ArchivoDeLectura::otra_lectura() const {
  // Duplicates `fd_` rather than `legible_`, so a read already opened by this object, and its
  // position, do not carry over.
  Descriptor fd(::fcntl(fd_.numero(), F_DUPFD_CLOEXEC, 0));
  if (!fd.abierto()) return ultimo_error_del_sistema();
  // Its own open for reading, through the duplicate, when it first reads: its own position.
  return ArchivoDeLectura(std::move(fd), ruta_, metadatos_);
}

zavel::Resultado<void> ArchivoDeLectura::preparar_lectura() {
  auto fd = legible();
  if (!fd) return std::move(fd).como_error();
  return {};
}

zavel::Resultado<void> ArchivoDeLectura::posicionar(std::uint64_t desde) {
  auto fd = legible();
  if (!fd) return std::move(fd).como_error();
  // off_t is signed, so a larger position would turn negative in the cast; it is refused with
  // EINVAL instead. A position past the end is accepted, and reads there return 0.
  if (desde > static_cast<std::uint64_t>(INT64_MAX)) {
    return error_del_sistema(EINVAL);
  }
  if (::lseek(*fd, static_cast<off_t>(desde), SEEK_SET) < 0) return ultimo_error_del_sistema();
  return {};
}

zavel::Resultado<std::size_t> ArchivoDeLectura::leer(void* destino, std::size_t n) {
  auto fd = legible();
  if (!fd) return std::move(fd).como_error();
  for (;;) {
    // May return fewer than `n` bytes; 0 means end of file, and callers loop on it.
    const ssize_t r = ::read(*fd, destino, n);
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno == EINTR) continue;
    return ultimo_error_del_sistema();
  }
}

zavel::Resultado<std::string> ArchivoDeLectura::leer_todo(std::uint64_t tope) {
  // One byte past the ceiling tells a file over it.
  const std::uint64_t maximo = std::max<std::uint64_t>(tope, tope + 1);
  // The expected size, capped at the ceiling, plus one byte so the final zero-length read needs no
  // resize. For example, `tamano` 10 and `tope` 1000 give 11 bytes: 10 are filled, then a read
  // returns 0.
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(metadatos_.tamano, tope) + 1),
                    '\0');
  std::size_t usado = 0;
  while (usado < maximo) {
    // A file that grew since the open is read to its end all the same, up to the ceiling.
    if (usado == bytes.size()) {
      // Grows by at least 64 KiB or half of what has been read, never past `maximo`. For example,
      // a full 11-byte buffer with `maximo` 1001 becomes min(1001, 11 + 65536) = 1001.
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(
          maximo, bytes.size() + std::max<std::size_t>(65'536, usado / 2))));
    }
    auto n = leer(bytes.data() + usado, bytes.size() - usado);
    if (!n) return std::move(n).como_error();
    if (*n == 0) break;
    usado += *n;
  }
  // Trims to the bytes actually read, which can be `tope + 1`.
  bytes.resize(usado);
  return bytes;
}

}  // namespace plataforma
