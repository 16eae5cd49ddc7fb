// Credential store for AI provider keys: four inline commands over the system's store.
#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/clave.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"

namespace zavel::comandos {

// Fixed: this shell always offers the store; a store that cannot be reached shows on the
// next store command, not here.
Salida zv_llavero(marco::Llamada&) {
  nlohmann::json proveedores = nlohmann::json::array();
  for (auto p : kProveedores) proveedores.push_back(std::string(p));
  return json({{"disponible", true},
               {"motivo", nullptr},
               {"proveedores", std::move(proveedores)},
               {"servicio", std::string(kServicioDelLlavero)}});
}

Salida zv_clave_leer(marco::Llamada& llamada) {
  auto proveedor = argumento<std::string>(llamada, "proveedor");
  if (!proveedor) return std::move(proveedor).como_error();
  if (auto v = validar_proveedor(*proveedor); !v) return std::move(v).como_error();
  auto leida = almacen_de(llamada)->leer(entrada_del_llavero(*proveedor));
  if (!leida) return std::move(leida).como_error();
  // Returned as stored: not trimmed or measured again.
  return escribir_texto_o_nulo(std::move(leida).valor());
}

Salida zv_clave_guardar(marco::Llamada& llamada) {
  auto proveedor = argumento<std::string>(llamada, "proveedor");
  if (!proveedor) return std::move(proveedor).como_error();
  auto valor = argumento<std::string>(llamada, "valor");
  if (!valor) return std::move(valor).como_error();
  if (auto v = validar_proveedor(*proveedor); !v) return std::move(v).como_error();
  // Checked before the store is reached: a huge secret can break the bus connection.
  auto clave = clave_a_guardar(*valor);
  if (!clave) return std::move(clave).como_error();
  const auto entrada = entrada_del_llavero(*proveedor);
  auto almacen = almacen_de(llamada);
  auto escrita = almacen->escribir(entrada, *clave);
  if (!escrita) return std::move(escrita).como_error();
  // The key is stored and is the one read back: leftovers beside it go if they can, and a
  // failure there does not turn the write into one.
  (void)almacen->quitar_duplicados(entrada);
  return nulo();
}

Salida zv_clave_borrar(marco::Llamada& llamada) {
  auto proveedor = argumento<std::string>(llamada, "proveedor");
  if (!proveedor) return std::move(proveedor).como_error();
  if (auto v = validar_proveedor(*proveedor); !v) return std::move(v).como_error();
  // Removed or nothing to remove: both are success.
  auto borrada = almacen_de(llamada)->borrar(entrada_del_llavero(*proveedor));
  if (!borrada) return std::move(borrada).como_error();
  return nulo();
}

}  // namespace zavel::comandos
