// The file commands whose one argument is a granted path.
#pragma once

#include <string>
#include <string_view>

#include "comandos/salida.hpp"

namespace zavel::comandos {

// The hand-over (`estado`, `ruta`), the check, then `leer` on the path the check returned, on
// the blocking pool; a failed task is named with `prefijo`. Call from a command's task.
asio::awaitable<Salida> leer_ruta_concedida(marco::Llamada& llamada, std::string_view prefijo,
                                            Salida (*leer)(const std::string& ruta));

}  // namespace zavel::comandos
