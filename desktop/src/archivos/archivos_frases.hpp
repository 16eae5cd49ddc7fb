// The file commands' sentences and the limits they state, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zavel::archivos {

inline constexpr std::uint64_t kMiB = 1'048'576;

// A block of `zv_bloque`.
inline constexpr std::uint64_t kTopeDeBloque = 16 * kMiB;
// A file read whole as Base64 by `zv_leer_bytes`.
inline constexpr std::uint64_t kTopeDeArchivoEntero = 256 * kMiB;
// One rule for the text the page and a folder exchange whole: each project file read or written,
// and each save.
inline constexpr std::uint64_t kTopeDeContenido = 64 * kMiB;
// A plan opened by `zv_abrir_texto`.
inline constexpr std::uint64_t kTopeDePlan = 8 * kMiB;
inline constexpr std::size_t kMaximoDeArchivosDeProyecto = 24;

inline constexpr std::string_view kNoEsCarpeta = "Eso no es una carpeta.";
inline constexpr std::string_view kCarpetaYaNoExiste = "Esa carpeta ya no existe.";
inline constexpr std::string_view kNoSeAbrioLaCarpeta =
    "No se pudo abrir la carpeta en el sistema.";
inline constexpr std::string_view kNoEsUtf8 = "stream did not contain valid UTF-8";
// The platform's description, in "no se pudo escribir «{nombre}»: {error}", of a listed name that
// is a pipe, socket or device: nothing is written through one.
inline constexpr std::string_view kNoEsArchivoCorriente =
    "es una tubería, un socket o un dispositivo, no un archivo corriente";

// Before the runtime's description of blocking work that did not end normally.
inline constexpr std::string_view kPrefijoHuella = "no se pudo calcular la huella: ";
inline constexpr std::string_view kPrefijoLectura = "no se pudo ejecutar la lectura: ";
inline constexpr std::string_view kPrefijoBloque = "no se pudo leer el bloque: ";
inline constexpr std::string_view kPrefijoArchivo = "no se pudo leer el archivo: ";
inline constexpr std::string_view kPrefijoProyectoLeer = "no se pudo leer el proyecto: ";
inline constexpr std::string_view kPrefijoProyectoEscribir = "no se pudo escribir el proyecto: ";
inline constexpr std::string_view kPrefijoGuardar = "no se pudo guardar el archivo: ";
inline constexpr std::string_view kPrefijoPlan = "no se pudo abrir el plan: ";
inline constexpr std::string_view kPrefijoCarpeta = "no se pudo abrir la carpeta: ";

// "«{nombre}»"
std::string entre_comillas(std::string_view nombre);

// A list of names longer than kMaximoDeArchivosDeProyecto.
std::string texto_demasiados_archivos();
// A whole-file read over kTopeDeArchivoEntero; the size in whole mebibytes.
std::string texto_archivo_demasiado_grande(std::uint64_t bytes);
// A save over kTopeDeContenido.
std::string texto_tope_de_guardado(std::uint64_t bytes);
// A plan over kTopeDePlan.
std::string texto_tope_de_plan(std::uint64_t bytes);

// In the three sentences below, the path is shown as text, invalid sequences replaced.
// A path that names a pipe, a socket or a device: reading one could wait forever or never end.
std::string texto_no_es_archivo(std::string_view ruta);
// A save destination that is a pipe, socket or device: a write could wait forever.
std::string texto_no_se_guarda_en(std::string_view ruta);
// A path chosen in a dialog that is a link to something outside its own folder: neither read
// nor written through.
std::string texto_enlace_fuera(std::string_view ruta);

std::string texto_nombre_no_leible(std::string_view nombre);
std::string texto_nombre_no_escribible(std::string_view nombre);
std::string texto_demasiado_grande(std::string_view nombre);
std::string texto_no_se_pudo_leer(std::string_view nombre, std::string_view causa);
std::string texto_no_se_pudo_escribir(std::string_view nombre, std::string_view error);

}  // namespace zavel::archivos
