// What a command body yields: its reply as compact JSON text, or its error text.
#pragma once

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

using Salida = zavel::Resultado<std::string>;

using CuerpoEnLinea = Salida (*)(marco::Llamada& llamada);
using CuerpoDeTarea = asio::awaitable<Salida> (*)(marco::Llamada& llamada);

// A JSON value as the reply; objects come out with keys in ascending byte order.
inline Salida json(const nlohmann::json& valor) {
  return valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
inline Salida nulo() { return std::string("null"); }

// The reply of a command whose body is not built in this program yet.
zavel::Error no_construida(std::string_view orden);

}  // namespace zavel::comandos
