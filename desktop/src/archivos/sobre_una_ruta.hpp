// The file commands whose one argument is a granted path.
#pragma once

#include <string>
#include <string_view>

#include "comandos/salida.hpp"

namespace zavel::comandos {

// The hand-over (`estado`, `ruta`), the check, then `leer` on the path the check returned, on
// the blocking pool; a failed task is named with `prefijo`. With `base64_grande`, the read
// first waits for room for a whole-file Base64 reply. Call from a command's task.
asio::awaitable<Salida> leer_ruta_concedida(marco::Llamada& llamada, std::string_view prefijo,
                                            Salida (*leer)(const std::string& ruta),
                                            bool base64_grande = false);

}  // namespace zavel::comandos
