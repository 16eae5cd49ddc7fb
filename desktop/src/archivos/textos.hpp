// The file-reading commands' own sentences, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zavel::archivos {

// Before the runtime's description of a blocking task that did not end normally.
inline constexpr std::string_view kPrefijoHuella = "no se pudo calcular la huella: ";
inline constexpr std::string_view kPrefijoLectura = "no se pudo ejecutar la lectura: ";
inline constexpr std::string_view kPrefijoBloque = "no se pudo leer el bloque: ";
inline constexpr std::string_view kPrefijoArchivo = "no se pudo leer el archivo: ";

inline constexpr std::uint64_t kTopeDeBloque = 16'777'216;
inline constexpr std::uint64_t kTopeDeArchivoEntero = 268'435'456;

// A whole-file read over the ceiling; the size in whole mebibytes.
std::string texto_archivo_demasiado_grande(std::uint64_t bytes);

// A path that names a pipe, a socket or a device: reading one could wait forever or never end.
// The path is shown as text, invalid sequences replaced.
std::string texto_no_es_archivo(std::string_view ruta);

// A path as text for the page: every ill-formed sequence becomes U+FFFD.
std::string ruta_como_texto(std::string_view ruta);

// The path's last component as text, or "" when it has none.
std::string nombre_de_ruta(std::string_view ruta);

}  // namespace zavel::archivos
