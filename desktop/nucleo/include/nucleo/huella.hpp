// File fingerprint: SHA-256 of every byte, size, last-write time, name and path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "plataforma/archivo.hpp"
#include "zavel/resultado.hpp"

namespace nucleo {

struct HuellaDeArchivo {
  std::string ruta;         // the opened file's canonical path as text, ill-formed UTF-8 replaced
  std::string nombre;       // its last component, or "" when it has none
  std::uint64_t bytes = 0;  // size found at the open, before any read
  std::string sha256;       // 64 lower-case hex digits
  std::optional<std::uint64_t> modificado;  // ms since 1970, absent when earlier
};

inline constexpr std::size_t kBloqueDeHuella = 262'144;

// Where the blocks are read. Ahead, on a thread of their own, reading overlaps hashing (a file
// over two blocks); that takes a second core, and only adds to the work where every core is
// busy already (beside the table pass). The reads and the outcome are the same either way.
enum class LecturaDeHuella { adelantada, en_este_hilo };

// Reads the open file from its current position to the end in blocks of 256 KiB and reports on
// the caller's thread the running byte count after every read that delivered data
// (unthrottled). Path, size and time come from what was opened. Errors are the system's
// sentence. Blocking: run it off the main thread.
zavel::Resultado<HuellaDeArchivo> huella_de_archivo(
    plataforma::ArchivoDeLectura& archivo, const std::function<void(std::uint64_t)>& progreso,
    LecturaDeHuella lectura = LecturaDeHuella::adelantada);

// The same on a path, opened once here (tools and tests).
zavel::Resultado<HuellaDeArchivo> huella_de_archivo(
    const std::filesystem::path& ruta, const std::function<void(std::uint64_t)>& progreso);

// {"bytes":..,"modificado":..,"nombre":..,"ruta":..,"sha256":..}, `modificado` left out when
// absent.
nlohmann::json serializar_huella(const HuellaDeArchivo& huella);

}  // namespace nucleo
