// Raw reads of a granted file, handed to the page as Base64: one block, or the whole file.
#pragma once

#include <cstdint>
#include <string>

#include "zavel/resultado.hpp"

namespace zavel::archivos {

// `zv_bloque`'s clamp: 0 becomes 1, anything above 16 MiB becomes 16 MiB.
std::uint64_t tam_acotado(std::uint64_t tam);

// {"base64":..,"leidos":..,"total":..} for up to `tam` bytes at `desde` (tam already clamped).
// `ruta` is the path the check returned. Blocking: run it on the blocking pool.
Resultado<std::string> leer_bloque(const std::string& ruta, std::uint64_t desde, std::uint64_t tam);

// {"base64":..,"bytes":..,"nombre":..} for a file of at most 256 MiB. Blocking, as above.
Resultado<std::string> leer_archivo_entero(const std::string& ruta);

}  // namespace zavel::archivos
