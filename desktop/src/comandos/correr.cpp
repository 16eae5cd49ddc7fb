// Interpreter runner.
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_correr(marco::Llamada& llamada) {
  auto interprete = argumento<std::string>(llamada, "interprete");
  if (!interprete) co_return std::move(interprete).como_error();
  auto script = argumento<std::string>(llamada, "script");
  if (!script) co_return std::move(script).como_error();
  auto datos = argumento<std::string>(llamada, "datosCsv");
  if (!datos) co_return std::move(datos).como_error();
  co_return no_construida("zv_correr");
}

}  // namespace zavel::comandos
