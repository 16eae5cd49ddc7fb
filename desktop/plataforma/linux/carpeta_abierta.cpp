#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "debajo.hpp"
#include "plataforma/aleatorio.hpp"
#include "plataforma/archivo.hpp"
#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

zavel::Error error_de(int numero) { return zavel::fallo(descripcion_de_error(numero)); }
zavel::Error error_actual() { return error_de(errno); }

template <class T>
Debajo<T> tropiezo(int numero) {
  return {error_de(numero), numero == EXDEV};
}

// A name for the new file that nothing else uses: hidden, and outside the closed list of names
// a project holds.
std::string nombre_temporal() {
  std::uint8_t azar[8];
  llenar_aleatorio(azar, sizeof azar);
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string nombre = ".zavel-";
  for (std::uint8_t b : azar) {
    nombre += kDigitos[b >> 4];
    nombre += kDigitos[b & 0x0F];
  }
  return nombre + ".nuevo";
}

}  // namespace

// ---- CarpetaAbierta -----------------------------------------------------------------------

zavel::Resultado<CarpetaAbierta> CarpetaAbierta::abrir(const std::string& ruta) {
  detalle::Examinado abierto;
  if (!detalle::abrir_y_examinar(ruta, abierto)) return error_actual();
  return CarpetaAbierta(abierto.fd, std::move(abierto.ruta),
                        abierto.metadatos.clase == ClaseDeArchivo::carpeta);
}

CarpetaAbierta::CarpetaAbierta(CarpetaAbierta&& otra) noexcept
    : fd_(std::exchange(otra.fd_, -1)),
      ruta_(std::move(otra.ruta_)),
      es_carpeta_(otra.es_carpeta_) {}

CarpetaAbierta::~CarpetaAbierta() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The part of `ruta` below `carpeta` ("" for the folder itself), or nothing when it does not
// lie below it.
std::optional<std::string_view> debajo_de(std::string_view carpeta, std::string_view ruta) {
  if (ruta == carpeta) return std::string_view();
  const std::size_t largo = carpeta == "/" ? 1 : carpeta.size() + 1;
  if (ruta.size() <= largo || !ruta.starts_with(carpeta) || ruta[largo - 1] != '/') {
    return std::nullopt;
  }
  return ruta.substr(largo);
}

}  // namespace

Debajo<ArchivoDeLectura> CarpetaAbierta::abrir_archivo(std::string_view nombre) const {
  if (!es_carpeta_) return tropiezo<ArchivoDeLectura>(ENOTDIR);
  const int fd = detalle::abrir_debajo(fd_, nombre);
  if (fd < 0) return tropiezo<ArchivoDeLectura>(errno);
  std::string canonica;
  Metadatos m;
  if (!detalle::examinar(fd, canonica, m)) {
    const int numero = errno;
    ::close(fd);
    return tropiezo<ArchivoDeLectura>(numero);
  }
  // The lookup already kept beneath; this holds even if a folder on the way moved meanwhile.
  if (!debajo_de(ruta_, canonica)) {
    ::close(fd);
    return tropiezo<ArchivoDeLectura>(EXDEV);
  }
  return {ArchivoDeLectura(fd, std::move(canonica), m)};
}

Debajo<DestinoDeEscritura> CarpetaAbierta::destino(std::string_view nombre) const {
  if (!es_carpeta_) return tropiezo<DestinoDeEscritura>(ENOTDIR);
  // Splits a relative path into the folder that holds its last name, opened beneath this one,
  // and that name.
  const auto en = [this](std::string_view relativa, std::optional<ClaseDeArchivo> existente,
                         unsigned modo) -> Debajo<DestinoDeEscritura> {
    const std::size_t barra = relativa.rfind('/');
    const int carpeta = barra == std::string_view::npos
                            ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)
                            : detalle::abrir_debajo(fd_, relativa.substr(0, barra));
    if (carpeta < 0) return tropiezo<DestinoDeEscritura>(errno);
    std::string final(barra == std::string_view::npos ? relativa : relativa.substr(barra + 1));
    return {DestinoDeEscritura(carpeta, std::move(final), existente, modo)};
  };

  const int fd = detalle::abrir_debajo(fd_, nombre);
  if (fd < 0) {
    // Nothing there, or a link that leads nowhere inside: a new file takes the name itself.
    if (errno == ENOENT) return en(nombre, std::nullopt, 0666);
    return tropiezo<DestinoDeEscritura>(errno);
  }
  std::string canonica;
  Metadatos m;
  struct stat s {};
  const bool visto = detalle::examinar(fd, canonica, m) && ::fstat(fd, &s) == 0;
  const int numero = errno;
  ::close(fd);
  if (!visto) return tropiezo<DestinoDeEscritura>(numero);
  const auto relativa = debajo_de(ruta_, canonica);
  if (!relativa) return tropiezo<DestinoDeEscritura>(EXDEV);
  // A link that stays inside leads to its target, which is what gets replaced.
  return en(*relativa, m.clase, static_cast<unsigned>(s.st_mode & 07777));
}

// ---- DestinoDeEscritura -------------------------------------------------------------------

DestinoDeEscritura::DestinoDeEscritura(DestinoDeEscritura&& otro) noexcept
    : carpeta_(std::exchange(otro.carpeta_, -1)),
      nombre_(std::move(otro.nombre_)),
      existente_(otro.existente_),
      modo_(otro.modo_) {}

DestinoDeEscritura::~DestinoDeEscritura() {
  if (carpeta_ >= 0) ::close(carpeta_);
}

zavel::Resultado<void> DestinoDeEscritura::escribir(std::string_view bytes) const {
  if (existente_ == ClaseDeArchivo::carpeta) return error_de(EISDIR);
  if (existente_ == ClaseDeArchivo::otra) return error_de(EINVAL);

  std::string temporal;
  int fd = -1;
  for (int intento = 0; intento < 16 && fd < 0; ++intento) {
    temporal = nombre_temporal();
    fd = ::openat(carpeta_, temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(modo_));
    if (fd < 0 && errno != EEXIST && errno != EINTR) return error_actual();
  }
  if (fd < 0) return error_actual();

  // On any failure the new file goes and the destination stays as it was.
  const auto abandonar = [&](int numero) -> zavel::Resultado<void> {
    if (fd >= 0) ::close(fd);
    ::unlinkat(carpeta_, temporal.c_str(), 0);
    return error_de(numero);
  };
  // An existing file keeps its permission bits, which the umask would otherwise trim.
  if (existente_ && ::fchmod(fd, static_cast<mode_t>(modo_)) != 0) return abandonar(errno);
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandonar(errno);
    }
    hecho += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return abandonar(errno);
  const int cerrado = ::close(fd);
  fd = -1;
  if (cerrado != 0) return abandonar(errno);
  if (::renameat(carpeta_, temporal.c_str(), carpeta_, nombre_.c_str()) != 0) {
    return abandonar(errno);
  }
  return {};
}

}  // namespace plataforma
