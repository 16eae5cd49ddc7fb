// The sentences of the picker, project-folder and text-file commands, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zavel::archivos {

inline constexpr std::string_view kNoEsCarpeta = "Eso no es una carpeta.";
inline constexpr std::string_view kCarpetaYaNoExiste = "Esa carpeta ya no existe.";
inline constexpr std::string_view kNoSeAbrioLaCarpeta =
    "No se pudo abrir la carpeta en el sistema.";
inline constexpr std::string_view kDemasiadosArchivos =
    "Un proyecto de Zavel son como mucho 24 archivos.";
inline constexpr std::string_view kNoEsUtf8 = "stream did not contain valid UTF-8";
// The platform's description, in "no se pudo escribir «{nombre}»: {error}", of a listed name that
// is a pipe, socket or device: nothing is written through one.
inline constexpr std::string_view kNoEsArchivoCorriente =
    "es una tubería, un socket o un dispositivo, no un archivo corriente";

// Before the runtime's description of blocking work that did not end normally.
inline constexpr std::string_view kPrefijoProyectoLeer = "no se pudo leer el proyecto: ";
inline constexpr std::string_view kPrefijoProyectoEscribir = "no se pudo escribir el proyecto: ";
inline constexpr std::string_view kPrefijoGuardar = "no se pudo guardar el archivo: ";
inline constexpr std::string_view kPrefijoPlan = "no se pudo abrir el plan: ";
inline constexpr std::string_view kPrefijoCarpeta = "no se pudo abrir la carpeta: ";

inline constexpr std::size_t kMaximoDeArchivosDeProyecto = 24;
inline constexpr std::uint64_t kTopeDeArchivoDeProyecto = 67'108'864;
inline constexpr std::uint64_t kTopeDeGuardado = 67'108'864;
inline constexpr std::uint64_t kTopeDePlan = 8'388'608;

inline std::string entre_comillas(std::string_view nombre) {
  return "«" + std::string(nombre) + "»";
}

inline std::string mebibytes(std::uint64_t bytes) { return std::to_string(bytes / 1'048'576); }

inline std::string texto_nombre_no_leible(std::string_view nombre) {
  return entre_comillas(nombre) +
         " no es un nombre de archivo que Zavel lea en un proyecto. La lista es cerrada.";
}
inline std::string texto_nombre_no_escribible(std::string_view nombre) {
  return entre_comillas(nombre) +
         " no es un nombre de archivo que Zavel escriba en un proyecto. La lista es cerrada.";
}
inline std::string texto_demasiado_grande(std::string_view nombre) {
  return entre_comillas(nombre) + " es demasiado grande.";
}
inline std::string texto_no_se_pudo_leer(std::string_view nombre, std::string_view causa) {
  return "no se pudo leer " + entre_comillas(nombre) + ": " + std::string(causa);
}
inline std::string texto_no_se_pudo_escribir(std::string_view nombre, std::string_view error) {
  return "no se pudo escribir " + entre_comillas(nombre) + ": " + std::string(error);
}
inline std::string texto_tope_de_guardado(std::uint64_t bytes) {
  return "El contenido son " + mebibytes(bytes) + " MB y el tope de esta ventana es 64 MB.";
}
// A path chosen in a dialog that is a link to something outside its own folder: neither read
// nor written through.
inline std::string texto_enlace_fuera(std::string_view ruta) {
  return entre_comillas(ruta) + " es un enlace que lleva fuera de su carpeta, y Zavel no lo sigue.";
}
// A save destination that is a pipe, socket or device: a write could wait forever.
inline std::string texto_no_se_guarda_en(std::string_view ruta) {
  return entre_comillas(ruta) +
         " no es un archivo corriente sino una tubería, un socket o un dispositivo, y Zavel sólo "
         "escribe archivos.";
}
inline std::string texto_tope_de_plan(std::uint64_t bytes) {
  return "Ese archivo son " + mebibytes(bytes) +
         " MB y un plan no llega a uno. El tope de esta ventana es 8 MB.";
}

}  // namespace zavel::archivos
