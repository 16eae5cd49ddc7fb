/*
 * Builds the self-update plugin's configuration: one HTTPS endpoint on the build's site, the
 * build's public key, and a passive install mode for Windows.
 */
#include "configuracion/actualizador.hpp"

#include "configuracion/ajustes_de_compilacion.hpp"

namespace zavel::configuracion {

std::string endpoint_de_actualizacion() {
  return "https://" + std::string(ajustes::kSitio) + "/escritorio/latest.json";
}

nlohmann::json configuracion_del_actualizador() {
  return {
      {"endpoints", nlohmann::json::array({endpoint_de_actualizacion()})},
      {"pubkey", std::string(ajustes::kClavePublicaActualizacion)},
      {"windows", {{"installMode", "passive"}}},
  };
}

}  // namespace zavel::configuracion
