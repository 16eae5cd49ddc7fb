// zv_llavero: what the credential store offers. Fixed: this shell always offers the store; a
// store that cannot be reached shows on the next key command, not here.
#include <nlohmann/json.hpp>

#include "comandos/clave.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

ResultadoDeOrden zv_llavero(marco::Llamada&) {
  nlohmann::json proveedores = nlohmann::json::array();
  for (auto p : kProveedores) proveedores.push_back(std::string(p));
  return json({{"disponible", true},
               {"motivo", nullptr},
               {"proveedores", std::move(proveedores)},
               {"servicio", std::string(kServicioDelLlavero)}});
}

}  // namespace zavel::comandos
