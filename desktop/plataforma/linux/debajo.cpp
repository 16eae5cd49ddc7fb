/*
 * Resolves paths beneath a folder descriptor, and turns descriptors into canonical paths and
 * `Metadatos`. `abrir_debajo` tries openat2 with RESOLVE_BENEATH. On ENOSYS it sets a process-wide
 * flag and uses `abrir_debajo_paso_a_paso` from then on. That walk opens one component at a time
 * with O_NOFOLLOW, puts the pieces of relative link targets back into its queue, and refuses
 * absolute links and `..` above the root with EXDEV. `examinar` stats a descriptor and reads its
 * path from /proc/self/fd. Failures return nothing open, with errno set.
 */
#include "debajo.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <iterator>
#include <vector>

namespace plataforma::detalle {

namespace {

// As many hops as the kernel allows a path (MAXSYMLINKS).
constexpr int kMaximoDeEnlaces = 40;

// Once set, every thread skips openat2. Relaxed order is enough because a race costs at most one
// more ENOSYS attempt.
std::atomic<bool> sin_openat2{false};

// Splits on '/' and keeps empty pieces: "a//b/" gives "a", "", "b", "". The pieces go to the front
// of the queue in order, so a link's target is walked before whatever followed the link.
void partir(std::string_view ruta, std::deque<std::string>& delante) {
  std::vector<std::string> partes;
  std::size_t i = 0;
  while (i <= ruta.size()) {
    const std::size_t barra = std::min(ruta.find('/', i), ruta.size());
    partes.emplace_back(ruta.substr(i, barra - i));
    i = barra + 1;
  }
  delante.insert(delante.begin(), std::make_move_iterator(partes.begin()),
                 std::make_move_iterator(partes.end()));
}

// Nothing open, with errno set to `numero`.
Descriptor sin_abrir(int numero) {
  // The walk reports its own refusals through errno, the same way as failed system calls.
  errno = numero;
  return Descriptor();
}

}  // namespace

Descriptor abrir_debajo_paso_a_paso(int raiz, std::string_view relativa) {
  // An empty path gives ENOENT; an absolute path would lead out of `raiz`, so it gives EXDEV.
  if (relativa.empty()) return sin_abrir(ENOENT);
  if (relativa.front() == '/') return sin_abrir(EXDEV);
  std::deque<std::string> pendientes;
  partir(relativa, pendientes);
  std::vector<Descriptor> subidas;  // the folders walked into, innermost last
  // The folder the next name is looked up in: the innermost one walked into, or `raiz` at the
  // start.
  const auto actual = [&] { return subidas.empty() ? raiz : subidas.back().numero(); };
  int enlaces = 0;
  while (!pendientes.empty()) {
    const std::string paso = std::move(pendientes.front());
    pendientes.pop_front();
    // `..` climbs one level by dropping the innermost folder; at `raiz` it would leave, so it
    // gives EXDEV. For example, "a/../.." fails on the second `..`. The name then falls through to
    // the skip below.
    if (paso == "..") {
      if (subidas.empty()) return sin_abrir(EXDEV);
      subidas.pop_back();
    }
    // Empty, "." and ".." need no lookup.
    if (paso.empty() || paso == "." || paso == "..") {
      // The name ends on a folder already walked into: a copy of it, which the walk keeps.
      if (pendientes.empty()) return Descriptor(::fcntl(actual(), F_DUPFD_CLOEXEC, 0));
      continue;
    }
    // With O_NOFOLLOW, an O_PATH open yields the link itself rather than its target, so fstat
    // below can see that it is a link.
    Descriptor fd(::openat(actual(), paso.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.abierto()) return fd;
    struct stat s {};
    // errno is left as fstat set it.
    if (::fstat(fd.numero(), &s) != 0) return Descriptor();
    if (S_ISLNK(s.st_mode)) {
      // Links are counted over the whole walk, not per component.
      if (++enlaces > kMaximoDeEnlaces) return sin_abrir(ELOOP);
      std::string destino(PATH_MAX, '\0');
      // An empty name makes readlinkat read the link that the O_PATH descriptor itself names.
      const ssize_t n = ::readlinkat(fd.numero(), "", destino.data(), destino.size());
      if (n < 0) return Descriptor();
      destino.resize(static_cast<std::size_t>(n));
      if (destino.empty()) return sin_abrir(ENOENT);
      if (destino.front() == '/') return sin_abrir(EXDEV);
      // The target is resolved from the folder holding the link, because `actual()` is unchanged.
      // A link "c" to "../d", with "e" still to come, leaves the queue as "..", "d", "e".
      partir(destino, pendientes);
      continue;
    }
    // The last component is returned whatever its kind; only the ones before it must be folders.
    if (pendientes.empty()) return fd;
    if (!S_ISDIR(s.st_mode)) return sin_abrir(ENOTDIR);
    subidas.push_back(std::move(fd));
  }
  return sin_abrir(ENOENT);
}

Descriptor abrir_debajo(int raiz, std::string_view relativa) {
  if (!sin_openat2.load(std::memory_order_relaxed)) {
    const std::string texto(relativa);
    open_how como{};
    // No access is requested. Links are followed only while they stay beneath `raiz`, and
    // /proc-style magic links are refused.
    como.flags = O_PATH | O_CLOEXEC;
    como.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
      // The struct's size is passed so the kernel knows which `open_how` fields are filled.
      const long fd = ::syscall(SYS_openat2, raiz, texto.c_str(), &como, sizeof como);
      if (fd >= 0) return Descriptor(static_cast<int>(fd));
      // openat2 can fail with EAGAIN under the RESOLVE flags when a rename or mount races with the
      // lookup, so it is retried.
      if (errno == EINTR || errno == EAGAIN) continue;
      // Other errors, including EXDEV for a way leading out, are returned as they are; only ENOSYS
      // switches to the walk.
      if (errno != ENOSYS) return Descriptor();
      sin_openat2.store(true, std::memory_order_relaxed);
      break;
    }
  }
  return abrir_debajo_paso_a_paso(raiz, relativa);
}

Descriptor abrir_sin_acceso(const std::string& ruta) {
  int fd;
  do {
    // Without O_NOFOLLOW, links are followed all the way to the target.
    fd = ::open(ruta.c_str(), O_PATH | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return Descriptor(fd);
}

std::string ruta_de_descriptor(int fd) {
  // The /proc link of a descriptor holds the path the kernel has for what it names.
  const std::string enlace = "/proc/self/fd/" + std::to_string(fd);
  std::string ruta(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink(enlace.c_str(), ruta.data(), ruta.size());
    if (n < 0) return {};
    // readlink silently truncates, so a result that fills the buffer may be cut off. The buffer
    // doubles and the read is retried, for example from PATH_MAX 4096 to 8192.
    if (static_cast<std::size_t>(n) < ruta.size()) {
      ruta.resize(static_cast<std::size_t>(n));
      return ruta;
    }
    ruta.resize(ruta.size() * 2);
  }
}

Metadatos de_stat(const struct stat& s) {
  Metadatos m;
  // A negative size becomes 0.
  m.tamano = s.st_size > 0 ? static_cast<std::uint64_t>(s.st_size) : 0;
  if (S_ISREG(s.st_mode)) {
    m.clase = ClaseDeArchivo::corriente;
  } else if (S_ISDIR(s.st_mode)) {
    m.clase = ClaseDeArchivo::carpeta;
  } else {
    m.clase = ClaseDeArchivo::otra;
  }
  // A time before 1970 leaves `modificado_ms` unset. For example, 1 s and 500 000 000 ns give 1000
  // + 500 = 1500 ms.
  if (s.st_mtim.tv_sec >= 0) {
    m.modificado_ms = static_cast<std::uint64_t>(s.st_mtim.tv_sec) * 1000u +
                      static_cast<std::uint64_t>(s.st_mtim.tv_nsec) / 1'000'000u;
  }
  return m;
}

bool examinar(int fd, std::string& ruta, Metadatos& m) {
  struct stat s {};
  if (::fstat(fd, &s) != 0) return false;
  ruta = ruta_de_descriptor(fd);
  if (ruta.empty()) return false;
  m = de_stat(s);
  return true;
}

bool abrir_y_examinar(const std::string& ruta, Examinado& examinado) {
  Descriptor fd = abrir_sin_acceso(ruta);
  // On failure `examinado.fd` is left untouched, though `examinado.ruta` may already have been
  // overwritten.
  if (!fd.abierto() || !examinar(fd.numero(), examinado.ruta, examinado.metadatos)) return false;
  examinado.fd = std::move(fd);
  return true;
}

}  // namespace plataforma::detalle
