/*
 * Builds the Spanish sentences the file commands return, quoting names with guillemets and stating
 * sizes and limits in whole mebibytes. Size sentences take the measured byte count and print it
 * next to the matching limit constant. Path sentences pass the path through ruta_como_texto before
 * quoting, while name sentences quote the name as given.
 */
#include "archivos/archivos_frases.hpp"

#include "archivos/ruta_como_texto.hpp"

namespace zavel::archivos {

namespace {

// Integer division truncates: 1,572,864 bytes (1.5 MiB) print as "1", and anything under one MiB
// prints as "0".
std::string mebibytes(std::uint64_t bytes) { return std::to_string(bytes / kMiB); }

}  // namespace

// Concatenates with no escaping, so an empty name gives the two guillemets alone.
std::string entre_comillas(std::string_view nombre) { return "«" + std::string(nombre) + "»"; }

std::string texto_demasiados_archivos() {
  return "Un proyecto de Zavel son como mucho " + std::to_string(kMaximoDeArchivosDeProyecto) +
         " archivos.";
}

// With 300 MiB measured, the sentence states 300 against the 256 MiB limit.
std::string texto_archivo_demasiado_grande(std::uint64_t bytes) {
  return "Ese archivo son " + mebibytes(bytes) +
         " MB. Un formato binario hay que tenerlo entero en memoria para descodificarlo, y el "
         "tope de esta ventana es " +
         mebibytes(kTopeDeArchivoEntero) +
         " MB. El texto delimitado no tiene tope porque se recorre en streaming.";
}

std::string texto_tope_de_guardado(std::uint64_t bytes) {
  return "El contenido son " + mebibytes(bytes) + " MB y el tope de esta ventana es " +
         mebibytes(kTopeDeContenido) + " MB.";
}

std::string texto_tope_de_plan(std::uint64_t bytes) {
  return "Ese archivo son " + mebibytes(bytes) +
         " MB y un plan no llega a uno. El tope de esta ventana es " + mebibytes(kTopeDePlan) +
         " MB.";
}

// The path is converted before quoting, unlike the name-based sentences below, which take their
// text as given.
std::string texto_no_es_archivo(std::string_view ruta) {
  return entre_comillas(ruta_como_texto(ruta)) +
         " no es un archivo corriente sino una tubería, un socket o un dispositivo, y Zavel sólo "
         "lee archivos.";
}

std::string texto_no_se_guarda_en(std::string_view ruta) {
  return entre_comillas(ruta_como_texto(ruta)) +
         " no es un archivo corriente sino una tubería, un socket o un dispositivo, y Zavel sólo "
         "escribe archivos.";
}

std::string texto_enlace_fuera(std::string_view ruta) {
  return entre_comillas(ruta_como_texto(ruta)) +
         " es un enlace que lleva fuera de su carpeta, y Zavel no lo sigue.";
}

std::string texto_nombre_no_leible(std::string_view nombre) {
  return entre_comillas(nombre) +
         " no es un nombre de archivo que Zavel lea en un proyecto. La lista es cerrada.";
}

std::string texto_nombre_no_escribible(std::string_view nombre) {
  return entre_comillas(nombre) +
         " no es un nombre de archivo que Zavel escriba en un proyecto. La lista es cerrada.";
}

std::string texto_demasiado_grande(std::string_view nombre) {
  return entre_comillas(nombre) + " es demasiado grande.";
}

// The cause is appended verbatim after a colon, so an empty cause leaves the sentence ending in ":
// ".
std::string texto_no_se_pudo_leer(std::string_view nombre, std::string_view causa) {
  return "no se pudo leer " + entre_comillas(nombre) + ": " + std::string(causa);
}

std::string texto_no_se_pudo_escribir(std::string_view nombre, std::string_view error) {
  return "no se pudo escribir " + entre_comillas(nombre) + ": " + std::string(error);
}

}  // namespace zavel::archivos
