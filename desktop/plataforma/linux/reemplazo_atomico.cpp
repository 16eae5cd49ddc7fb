/*
 * Replaces an existing file through a temporary file beside it. empezar checks that the target
 * exists and creates target.nuevo-XXXXXX. escribir appends and leer reads back at an offset.
 * colocar copies the target's permission bits, flushes to disk, renames over the target and
 * flushes the folder. Any other end goes through descartar, which deletes the temporary file.
 * reemplazo_del_programa judges whether a program's file may be replaced this way.
 */
#include "plataforma/reemplazo_atomico.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

// For example "a/b" gives "a", "x" gives "." and "/x" gives "/".
std::string carpeta_de(const std::string& ruta) {
  const auto barra = ruta.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : ruta.substr(0, barra);
}

bool empieza_por(std::string_view texto, std::string_view prefijo) {
  // substr clamps to the text, so a text shorter than the prefix compares unequal.
  return texto.substr(0, prefijo.size()) == prefijo;
}

}  // namespace

zavel::Resultado<ReemplazoAtomico> ReemplazoAtomico::empezar(const std::string& destino) {
  struct stat original {};
  // Only an existing file can be replaced, since colocar copies its mode.
  if (stat(destino.c_str(), &original) != 0) return ultimo_error_del_sistema();
  std::string ruta = destino + ".nuevo-XXXXXX";
  // mkostemp creates the file with mode 0600.
  Descriptor fd(mkostemp(ruta.data(), O_CLOEXEC));
  if (!fd.abierto()) return ultimo_error_del_sistema();
  return ReemplazoAtomico(std::move(fd), std::move(ruta), destino);
}

ReemplazoAtomico::ReemplazoAtomico(ReemplazoAtomico&& otro) noexcept
    : fd_(std::move(otro.fd_)),
      ruta_(std::exchange(otro.ruta_, {})),
      destino_(std::move(otro.destino_)) {}

ReemplazoAtomico::~ReemplazoAtomico() { descartar(); }

void ReemplazoAtomico::descartar() {
  fd_.cerrar();
  // An empty path means nothing to delete, as after a successful rename.
  if (!ruta_.empty()) unlink(ruta_.c_str());
  ruta_.clear();
}

zavel::Resultado<void> ReemplazoAtomico::escribir(std::string_view datos) {
  return fd_.escribir_todo(datos);
}

zavel::Resultado<std::size_t> ReemplazoAtomico::leer(std::uint64_t desde, void* destino,
                                                     std::size_t n) const {
  for (;;) {
    ssize_t leidos = pread(fd_.numero(), destino, n, static_cast<off_t>(desde));
    if (leidos >= 0) return static_cast<std::size_t>(leidos);
    if (errno != EINTR) return ultimo_error_del_sistema();
  }
}

zavel::Resultado<void> ReemplazoAtomico::colocar() && {
  struct stat original {};
  zavel::Resultado<void> r;
  // The mode bits include setuid, setgid and sticky; the data is flushed before the rename so the
  // target never names unwritten bytes.
  if (stat(destino_.c_str(), &original) != 0 ||
      fchmod(fd_.numero(), original.st_mode & 07777) != 0 || fsync(fd_.numero()) != 0 ||
      rename(ruta_.c_str(), destino_.c_str()) != 0) {
    r = ultimo_error_del_sistema();
    descartar();
    return r;
  }
  // Cleared before anything else, so the destructor cannot unlink the file that now bears the
  // target's name.
  ruta_.clear();
  fd_.cerrar();
  // Make the rename itself durable.
  const Descriptor carpeta(open(carpeta_de(destino_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (carpeta.abierto()) fsync(carpeta.numero());
  return r;
}

ReemplazoDelPrograma reemplazo_del_programa(const std::string& programa) {
  static constexpr std::array<std::string_view, 5> kDelSistema = {"/usr/", "/bin/", "/sbin/",
                                                                  "/lib/", "/lib64/"};
  // /usr/local/ is kept out of the system prefixes, so /usr/local/bin/x goes on to the write check
  // while /usr/bin/x is del_sistema.
  if (!empieza_por(programa, "/usr/local/")) {
    for (auto prefijo : kDelSistema) {
      if (empieza_por(programa, prefijo)) return ReemplazoDelPrograma::del_sistema;
    }
  }
  // A new file and a rename need write and search permission on the folder; AT_EACCESS asks for
  // the effective user, and a read-only mount answers EROFS even to root.
  if (faccessat(AT_FDCWD, carpeta_de(programa).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return ReemplazoDelPrograma::sin_escritura;
  }
  return ReemplazoDelPrograma::posible;
}

zavel::Resultado<std::string> programa_en_ejecucion() {
  char ruta[PATH_MAX];
  // readlink adds no terminator, and the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", ruta, sizeof ruta - 1);
  if (n < 0) return ultimo_error_del_sistema();
  return std::string(ruta, static_cast<size_t>(n));
}

}  // namespace plataforma
