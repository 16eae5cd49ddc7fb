// Replacing a file's content all at once: readers see the old file or the new, never a mix.
#pragma once

#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace plataforma {

// Writes `contenido` to a new file beside `destino` (same folder, same permission bits),
// flushes it to disk and renames it over `destino`. On failure `destino` is untouched and
// the error is the system's "{message} (os error {n})". Any thread; blocks.
zavel::Resultado<void> reemplazar_atomicamente(const std::string& destino,
                                               std::string_view contenido);

// The running program's own file, links resolved. Any thread.
zavel::Resultado<std::string> programa_en_ejecucion();

}  // namespace plataforma
