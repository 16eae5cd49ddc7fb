// Credential store for AI provider keys.
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

Salida zv_llavero(marco::Llamada&) { return no_construida("zv_llavero"); }

Salida zv_clave_leer(marco::Llamada& llamada) {
  auto proveedor = argumento<std::string>(llamada, "proveedor");
  if (!proveedor) return std::move(proveedor).como_error();
  return no_construida("zv_clave_leer");
}

Salida zv_clave_guardar(marco::Llamada& llamada) {
  auto proveedor = argumento<std::string>(llamada, "proveedor");
  if (!proveedor) return std::move(proveedor).como_error();
  auto valor = argumento<std::string>(llamada, "valor");
  if (!valor) return std::move(valor).como_error();
  return no_construida("zv_clave_guardar");
}

Salida zv_clave_borrar(marco::Llamada& llamada) {
  auto proveedor = argumento<std::string>(llamada, "proveedor");
  if (!proveedor) return std::move(proveedor).como_error();
  return no_construida("zv_clave_borrar");
}

}  // namespace zavel::comandos
