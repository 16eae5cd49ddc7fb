// Self-update: check the manifest, download the package, verify its signature, install it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marco/actualizacion/https.hpp"
#include "marco/actualizacion/minisign.hpp"
#include "marco/descripcion_de_aplicacion.hpp"
#include "plataforma/reemplazo_atomico.hpp"
#include "zavel/resultado.hpp"

namespace marco::actualizacion {

struct AjustesDelActualizador {
  std::vector<std::string> endpoints;  // tried in order
  std::string clave_publica;           // Base64 of the minisign public-key file
  VersionSemantica version_actual;
  std::string plataforma;  // the manifest entry for this build, e.g. "linux-x86_64"
  std::string programa;    // the file an install replaces
  std::string archivo_ca;  // a CA file to verify against instead of the system's store; empty:
                           // the store (only tests name one, for a server of their own)
};

// What a manifest offers for this platform.
struct Oferta {
  VersionSemantica version;
  std::string version_texto;
  std::string notas;
  std::string fecha;
  std::string url;
  std::string firma;  // Base64 of the minisign signature file
};

inline constexpr std::uint64_t kMaximoDelManifiesto = 1 << 20;
inline constexpr std::uint64_t kMaximoDelPaquete = 1ull << 30;

// The platform of this build ("linux-x86_64").
std::string plataforma_de_la_compilacion();

// Reads a manifest; nullopt when it has no entry for `plataforma`.
zavel::Resultado<std::optional<Oferta>> leer_manifiesto(std::string_view texto,
                                                        std::string_view plataforma);

// The offer when it is newer than the running version, nullopt otherwise. Blocks.
zavel::Resultado<std::optional<Oferta>> buscar_actualizacion(const AjustesDelActualizador& ajustes);

// Whether a package name carries `version` whole: preceded by the start, "-" or "_", and
// followed by the end, "_", "." and a non-digit (an extension), or "-" and `plataforma`. So
// "zavel-1.0.19-linux-x86_64" carries 1.0.19 but not 1.0.1, and "zavel-1.0.19-rc.1-linux-x86_64"
// does not carry 1.0.19.
bool nombre_lleva_la_version(std::string_view nombre, std::string_view version,
                             std::string_view plataforma);

// What must hold before anything is fetched or written, each refused with its own sentence: the
// program's own file can be replaced here, and the offer's signature is by the configured key
// and names (in its signed trusted comment) a package that carries the offered version. The
// version in the manifest is not signed; the name is. Blocks briefly (file-system checks).
zavel::Resultado<FirmaMinisign> comprobar_antes_de_descargar(const AjustesDelActualizador& ajustes,
                                                             const Oferta& oferta);

// A downloaded package whose signature verified over the file that holds it, beside the program.
struct PaqueteVerificado {
  plataforma::ReemplazoAtomico archivo;
};

// Checks as above, streams the package into a new owner-only file beside the program, and
// verifies the signature over that file. On any failure the file is removed. Blocks.
zavel::Resultado<PaqueteVerificado> descargar_paquete(const AjustesDelActualizador& ajustes,
                                                      const Oferta& oferta,
                                                      const AvanceDeDescarga& avance = {});

// Renames the verified package over the program. Blocks.
zavel::Resultado<void> instalar_paquete(PaqueteVerificado paquete);

}  // namespace marco::actualizacion
