// The file commands whose one argument is a granted path.
#pragma once

#include <string>
#include <string_view>

#include "comandos/salida.hpp"
#include "plataforma/archivo.hpp"

namespace zavel::comandos {

// The hand-over (`estado`, `ruta`), then on the blocking pool: the path opened once and checked
// by what was opened, and `leer` on that same file; a failed task is named with `prefijo`. Call
// from a command's task.
asio::awaitable<Salida> leer_ruta_concedida(marco::Llamada& llamada, std::string_view prefijo,
                                            Salida (*leer)(plataforma::ArchivoDeLectura& archivo));

}  // namespace zavel::comandos
