// Self-update: check the manifest, download the package, verify its signature, install it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marco/actualizacion/https.hpp"
#include "marco/contexto.hpp"
#include "zavel/resultado.hpp"

namespace marco::actualizacion {

struct AjustesDelActualizador {
  std::vector<std::string> endpoints;  // tried in order
  std::string clave_publica;           // Base64 of the minisign public-key file
  VersionSemantica version_actual;
  std::string plataforma;  // the manifest entry for this build, e.g. "linux-x86_64"
  std::string programa;    // the file an install replaces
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

// The package bytes. Blocks.
zavel::Resultado<std::string> descargar_paquete(const Oferta& oferta,
                                                const AvanceDeDescarga& avance = {});

// Verifies the package against the configured key, then replaces the program with it.
// Nothing is written unless the signature verifies. Blocks.
zavel::Resultado<void> instalar_paquete(const AjustesDelActualizador& ajustes, const Oferta& oferta,
                                        std::string_view paquete);

}  // namespace marco::actualizacion
