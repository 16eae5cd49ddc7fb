// What a command body yields: its reply as compact JSON text, or its error.
#pragma once

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

using ResultadoDeOrden = zavel::Resultado<std::string>;

using CuerpoEnLinea = ResultadoDeOrden (*)(marco::Llamada& llamada);
using CuerpoDeTarea = asio::awaitable<ResultadoDeOrden> (*)(marco::Llamada& llamada);

// A JSON value as the reply; objects come out with keys in ascending byte order.
inline ResultadoDeOrden json(const nlohmann::json& valor) {
  return valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
inline ResultadoDeOrden nulo() { return std::string("null"); }

// The reply of a command whose body is not built in this program yet.
zavel::Error no_construida(std::string_view orden);

}  // namespace zavel::comandos
