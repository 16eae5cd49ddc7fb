// zv_clave_leer, zv_clave_guardar and zv_clave_borrar: AI provider keys in the system's
// credential store, inline.
#include "comandos/argumentos.hpp"
#include "comandos/clave.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"

namespace zavel::comandos {

namespace {

// The `proveedor` argument, on the allow-list.
Resultado<std::string> proveedor_de(const marco::Llamada& llamada) {
  auto proveedor = argumento<std::string>(llamada, "proveedor");
  if (!proveedor) return proveedor;
  if (auto v = validar_proveedor(*proveedor); !v) return std::move(v).como_error();
  return proveedor;
}

}  // namespace

ResultadoDeOrden zv_clave_leer(marco::Llamada& llamada) {
  auto proveedor = proveedor_de(llamada);
  if (!proveedor) return std::move(proveedor).como_error();
  // Returned as stored: not trimmed or measured again.
  return almacen_de(llamada)
      ->leer(entrada_del_llavero(*proveedor))
      .transform(escribir_texto_o_nulo);
}

ResultadoDeOrden zv_clave_guardar(marco::Llamada& llamada) {
  // Both arguments are decoded before the provider is checked.
  auto pedido =
      todos(argumento<std::string>(llamada, "proveedor"), argumento<std::string>(llamada, "valor"));
  if (!pedido) return std::move(pedido).como_error();
  const auto& [proveedor, valor] = *pedido;
  if (auto v = validar_proveedor(proveedor); !v) return std::move(v).como_error();
  // Checked before the store is reached: a huge secret can break the bus connection.
  auto clave = clave_a_guardar(valor);
  if (!clave) return std::move(clave).como_error();
  const auto entrada = entrada_del_llavero(proveedor);
  auto almacen = almacen_de(llamada);
  auto escrita = almacen->escribir(entrada, *clave);
  if (!escrita) return std::move(escrita).como_error();
  // The key is stored and is the one read back: leftovers beside it go if they can, and a
  // failure there does not turn the write into one.
  (void)almacen->quitar_duplicados(entrada);
  return nulo();
}

ResultadoDeOrden zv_clave_borrar(marco::Llamada& llamada) {
  auto proveedor = proveedor_de(llamada);
  if (!proveedor) return std::move(proveedor).como_error();
  // Removed or nothing to remove: both are success.
  auto borrada = almacen_de(llamada)->borrar(entrada_del_llavero(*proveedor));
  if (!borrada) return std::move(borrada).como_error();
  return nulo();
}

}  // namespace zavel::comandos
