// Raw reads of a granted file, handed to the page as Base64: one block, or the whole file.
#pragma once

#include <cstdint>
#include <string>

#include "archivos/autorizadas.hpp"
#include "plataforma/archivo.hpp"
#include "plataforma/memoria_compartida.hpp"
#include "zavel/resultado.hpp"

namespace zavel::archivos {

// `zv_bloque`'s clamp: 0 becomes 1, anything above 16 MiB becomes 16 MiB.
std::uint64_t tam_acotado(std::uint64_t tam);

// {"base64":..,"leidos":..,"total":..} for up to `tam` bytes at `desde` (tam already clamped),
// from the file opened for the check. Blocking: run it on the blocking pool.
Resultado<std::string> leer_bloque(plataforma::ArchivoDeLectura& archivo, std::uint64_t desde,
                                   std::uint64_t tam);

// The granted file for `zv_leer_bytes`, opened and checked, its size (found at the open) within
// the 256 MiB ceiling; nothing read yet. Blocking, as above.
Resultado<plataforma::ArchivoDeLectura> abrir_para_leer_entero(Autorizadas& estado,
                                                               const std::string& ruta);

// {"base64":..,"bytes":..,"nombre":..}: the whole file. Blocking, as above.
Resultado<std::string> leer_archivo_entero(plataforma::ArchivoDeLectura& archivo);

// The whole file, read to its end, into shared memory, through one small buffer per thread:
// no copy of the file is held in this process. Blocking, as above.
Resultado<plataforma::MemoriaCompartida> leer_a_memoria_compartida(
    plataforma::ArchivoDeLectura& archivo);

// The reply of leer_archivo_entero() for `contenido` read from `archivo`; `base64` holds null
// when `contenido` is null (its text then goes to the page apart).
std::string respuesta_de_archivo_entero(const plataforma::ArchivoDeLectura& archivo,
                                        const std::string* contenido);

}  // namespace zavel::archivos
