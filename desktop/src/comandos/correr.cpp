// Interpreter runner: the command. The run itself is in correr_ejecucion.cpp.
#include <memory>

#include "comandos/argumentos.hpp"
#include "comandos/correr_ejecucion.hpp"
#include "comandos/correr_interpretes.hpp"
#include "comandos/ordenes.hpp"
#include "marco/runtime.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_correr(marco::Llamada& llamada) {
  auto interprete = argumento<std::string>(llamada, "interprete");
  if (!interprete) co_return std::move(interprete).como_error();
  auto script = argumento<std::string>(llamada, "script");
  if (!script) co_return std::move(script).como_error();
  auto datos = argumento<std::string>(llamada, "datosCsv");
  if (!datos) co_return std::move(datos).como_error();

  // Every check before the run touches the disk: a refused call costs no folder.
  auto fila = programa(*interprete);
  if (!fila) co_return fallo("«" + *interprete + "» no es un intérprete que Zavel sepa lanzar.");
  if (script->size() > CORRER_SCRIPT_MAX) {
    co_return fallo("El script es demasiado largo para correrlo aquí.");
  }
  if (datos->size() > CORRER_TABLA_MAX) {
    co_return fallo("La tabla es demasiado grande para escribirla en un temporal.");
  }

  auto pedido = std::make_unique<PedidoDeCorrida>(
      PedidoDeCorrida{std::move(interprete).valor(), std::move(script).valor(),
                      std::move(datos).valor(), std::move(*fila)});
  // The closure carries only a pointer: with g++ 12, a closure holding strings comes out of
  // esperar_tarea_bloqueante's co_spawn corrupted (moved bitwise). This frame outlives the
  // body, which ends before the await does.
  auto tarea = co_await marco::esperar_tarea_bloqueante(
      [p = pedido.get()] { return ejecutar_interprete(std::move(*p)); });
  if (!tarea) co_return std::move(tarea).como_error();
  auto& corrida = tarea.valor();
  if (!corrida) co_return std::move(corrida).como_error();
  co_return json(a_json(corrida.valor()));
}

}  // namespace zavel::comandos
