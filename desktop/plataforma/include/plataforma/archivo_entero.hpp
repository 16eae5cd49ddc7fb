// Whole-file reads and writes and the metadata the project and text commands need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace plataforma {

struct DatosDeArchivo {
  bool es_regular = false;
  bool es_carpeta = false;
  std::uint64_t tamano = 0;
  // Last write in whole milliseconds since 1970 (truncated); nothing when earlier than 1970.
  // The Windows rule this stands for counts 100-ns ticks since 1601.
  std::optional<std::uint64_t> modificado_ms;
};

// Metadata of a path, links followed. The error is "{message} (os error {n})". Any thread;
// touches the file system.
zavel::Resultado<DatosDeArchivo> datos_de_archivo(const std::string& ruta);

// The whole file, read to its end into one buffer reserved at the size the open file reports
// (the buffer just grows when that size is unknown). Any thread; blocks on the disk.
zavel::Resultado<std::string> leer_archivo_entero(const std::string& ruta);

// Who may read a new file: the user's documents are saved as any program the user runs saves
// them (0666 before the umask); the shell's own temporary files only by their owner (0600).
enum class Permisos { del_usuario, privados };

// Creates the file, or truncates it when present, and writes every byte (partial writes are
// repeated); no temporary file, no rename, no flush to storage. A failure midway leaves the
// file emptied or partly written. Any thread; blocks on the disk.
zavel::Resultado<void> guardar_archivo_entero(const std::string& ruta, std::string_view bytes,
                                              Permisos permisos = Permisos::del_usuario);

}  // namespace plataforma
