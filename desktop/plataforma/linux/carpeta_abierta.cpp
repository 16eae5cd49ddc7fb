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

template <class T>
Debajo<T> tropiezo(int numero) {
  return {error_del_sistema(numero), numero == EXDEV};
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
  if (!detalle::abrir_y_examinar(ruta, abierto)) return ultimo_error_del_sistema();
  const bool es_carpeta = abierto.metadatos.clase == ClaseDeArchivo::carpeta;
  return CarpetaAbierta(std::move(abierto.fd), std::move(abierto.ruta), es_carpeta);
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
  Descriptor fd = detalle::abrir_debajo(fd_.numero(), nombre);
  if (!fd.abierto()) return tropiezo<ArchivoDeLectura>(errno);
  std::string canonica;
  Metadatos m;
  if (!detalle::examinar(fd.numero(), canonica, m)) return tropiezo<ArchivoDeLectura>(errno);
  // The lookup already kept beneath; this holds even if a folder on the way moved meanwhile.
  if (!debajo_de(ruta_, canonica)) return tropiezo<ArchivoDeLectura>(EXDEV);
  return {ArchivoDeLectura(std::move(fd), std::move(canonica), m)};
}

Debajo<DestinoDeEscritura> CarpetaAbierta::destino(std::string_view nombre) const {
  if (!es_carpeta_) return tropiezo<DestinoDeEscritura>(ENOTDIR);
  // Splits a relative path into the folder that holds its last name, opened beneath this one,
  // and that name.
  const auto en = [this](std::string_view relativa, std::optional<ClaseDeArchivo> existente,
                         unsigned modo) -> Debajo<DestinoDeEscritura> {
    const std::size_t barra = relativa.rfind('/');
    Descriptor carpeta = barra == std::string_view::npos
                             ? Descriptor(::fcntl(fd_.numero(), F_DUPFD_CLOEXEC, 0))
                             : detalle::abrir_debajo(fd_.numero(), relativa.substr(0, barra));
    if (!carpeta.abierto()) return tropiezo<DestinoDeEscritura>(errno);
    std::string final(barra == std::string_view::npos ? relativa : relativa.substr(barra + 1));
    return {DestinoDeEscritura(std::move(carpeta), std::move(final), existente, modo)};
  };

  Descriptor fd = detalle::abrir_debajo(fd_.numero(), nombre);
  if (!fd.abierto()) {
    // Nothing there, or a link that leads nowhere inside: a new file takes the name itself.
    if (errno == ENOENT) return en(nombre, std::nullopt, 0666);
    return tropiezo<DestinoDeEscritura>(errno);
  }
  std::string canonica;
  Metadatos m;
  struct stat s {};
  const bool visto = detalle::examinar(fd.numero(), canonica, m) && ::fstat(fd.numero(), &s) == 0;
  fd.cerrar();
  if (!visto) return tropiezo<DestinoDeEscritura>(errno);
  const auto relativa = debajo_de(ruta_, canonica);
  if (!relativa) return tropiezo<DestinoDeEscritura>(EXDEV);
  // A link that stays inside leads to its target, which is what gets replaced.
  return en(*relativa, m.clase, static_cast<unsigned>(s.st_mode & 07777));
}

// ---- DestinoDeEscritura -------------------------------------------------------------------

zavel::Resultado<void> DestinoDeEscritura::escribir(std::string_view bytes) const {
  if (existente_ == ClaseDeArchivo::carpeta) return error_del_sistema(EISDIR);
  if (existente_ == ClaseDeArchivo::otra) return error_del_sistema(EINVAL);

  std::string temporal;
  Descriptor fd;
  for (int intento = 0; intento < 16 && !fd.abierto(); ++intento) {
    temporal = nombre_temporal();
    fd = Descriptor(::openat(carpeta_.numero(), temporal.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(modo_)));
    if (!fd.abierto() && errno != EEXIST && errno != EINTR) return ultimo_error_del_sistema();
  }
  if (!fd.abierto()) return ultimo_error_del_sistema();

  // On any failure the new file goes and the destination stays as it was.
  const auto abandonar = [&](zavel::Error error) -> zavel::Resultado<void> {
    fd.cerrar();
    ::unlinkat(carpeta_.numero(), temporal.c_str(), 0);
    return error;
  };
  // An existing file keeps its permission bits, which the umask would otherwise trim.
  if (existente_ && ::fchmod(fd.numero(), static_cast<mode_t>(modo_)) != 0) {
    return abandonar(ultimo_error_del_sistema());
  }
  if (auto r = fd.escribir_todo(bytes); !r) return abandonar(std::move(r).como_error());
  if (::fsync(fd.numero()) != 0) return abandonar(ultimo_error_del_sistema());
  if (auto r = fd.cerrar_tras_escribir(); !r) return abandonar(std::move(r).como_error());
  if (::renameat(carpeta_.numero(), temporal.c_str(), carpeta_.numero(), nombre_.c_str()) != 0) {
    return abandonar(ultimo_error_del_sistema());
  }
  return {};
}

}  // namespace plataforma
