/*
 * Builds the sentences the file-reading commands show, turning raw path bytes into page text
 * through one repair step so every message shows paths the same way.
 */
#include "archivos/textos.hpp"

#include "nucleo/utf8.hpp"
#include "plataforma/rutas.hpp"

namespace zavel::archivos {

std::string texto_archivo_demasiado_grande(std::uint64_t bytes) {
  // Whole mebibytes, truncated: 314,572,801 bytes reads "300 MB", and anything under 1,048,576
  // bytes reads "0 MB".
  return "Ese archivo son " + std::to_string(bytes / 1'048'576) +
         " MB. Un formato binario hay que tenerlo entero en memoria para descodificarlo, y el "
         "tope de esta ventana es 256 MB. El texto delimitado no tiene tope porque se recorre en "
         "streaming.";
}

std::string texto_no_es_archivo(std::string_view ruta) {
  return "«" + ruta_como_texto(ruta) +
         "» no es un archivo corriente sino una tubería, un socket o un dispositivo, y Zavel sólo "
         "lee archivos.";
}

std::string ruta_como_texto(std::string_view ruta) { return nucleo::utf8_reparado(ruta); }

std::string nombre_de_ruta(std::string_view ruta) {
  auto final = plataforma::componente_final(ruta);
  // A path without a final component gives an empty name, not an error.
  return final ? nucleo::utf8_reparado(*final) : std::string();
}

}  // namespace zavel::archivos
