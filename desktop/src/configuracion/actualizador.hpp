// The self-update service's entry of the plugin configuration.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace zavel::configuracion {

// "https://{site}/escritorio/latest.json".
std::string endpoint_de_actualizacion();

// {"endpoints": [...], "pubkey": ..., "windows": {"installMode": "passive"}}. Nothing else: no
// key that would allow plain http or an unverified certificate.
nlohmann::json configuracion_del_actualizador();

}  // namespace zavel::configuracion
