// Interpreter runner: the command. The run itself is in correr_ejecucion.cpp.
#include "comandos/argumentos.hpp"
#include "comandos/correr_ejecucion.hpp"
#include "comandos/correr_interpretes.hpp"
#include "comandos/en_el_pool.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

// Decodes the three arguments together and checks the interpreter and both sizes before any disk
// work. Only then does it hand the run to en_el_pool.
asio::awaitable<ResultadoDeOrden> zv_correr(marco::Llamada& llamada) {
  auto pedido =
      todos(argumento<std::string>(llamada, "interprete"),
            argumento<std::string>(llamada, "script"), argumento<std::string>(llamada, "datosCsv"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [interprete, script, datos] = std::move(pedido).valor();

  // Every check before the run touches the disk: a refused call costs no folder.
  auto fila = programa(interprete);
  // programa() gives the launch row for an interpreter name it knows; any other name is refused as
  // Clase::rechazada.
  if (!fila) {
    co_return fallo("«" + interprete + "» no es un intérprete que Zavel sepa lanzar.",
                    Clase::rechazada);
  }
  // The sizes are counted in bytes (std::string::size). A script of exactly CORRER_SCRIPT_MAX
  // bytes passes; one byte more is refused.
  if (script.size() > CORRER_SCRIPT_MAX) {
    co_return fallo("El script es demasiado largo para correrlo aquí.", Clase::demasiado_grande);
  }
  if (datos.size() > CORRER_TABLA_MAX) {
    co_return fallo("La tabla es demasiado grande para escribirla en un temporal.",
                    Clase::demasiado_grande);
  }

  // The lambda owns the whole request by value and is mutable so it can move the request into
  // ejecutar_interprete. The result is turned into JSON by a_json and then into text by json; an
  // error passes through both steps unchanged.
  auto correr = [p = PedidoDeCorrida{std::move(interprete), std::move(script), std::move(datos),
                                     std::move(*fila)}]() mutable {
    return ejecutar_interprete(std::move(p)).transform(a_json).and_then(json);
  };
  co_return co_await en_el_pool("", correr);
}

}  // namespace zavel::comandos
