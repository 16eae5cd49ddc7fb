// Whole-file writes of the shell's own files (the interpreter runner's private folder).
#pragma once

#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace plataforma {

// Who may read a new file: the user's documents are saved as any program the user runs saves
// them (0666 before the umask); the shell's own temporary files only by their owner (0600).
enum class Permisos { del_usuario, privados };

// Creates the file, or truncates it when present, and writes every byte (partial writes are
// repeated); no temporary file, no rename, no flush to storage. A failure midway leaves the
// file emptied or partly written. Any thread; blocks on the disk.
zavel::Resultado<void> guardar_archivo_entero(const std::string& ruta, std::string_view bytes,
                                              Permisos permisos = Permisos::del_usuario);

}  // namespace plataforma
