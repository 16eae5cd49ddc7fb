/*
 * Hands paths, and their last component, to the page as repaired UTF-8. A path with no final
 * component gives an empty name.
 */
#include "archivos/ruta_como_texto.hpp"

#include "nucleo/utf8.hpp"
#include "plataforma/rutas.hpp"

namespace zavel::archivos {

std::string ruta_como_texto(std::string_view ruta) { return nucleo::utf8_reparado(ruta); }

std::string nombre_de_ruta(std::string_view ruta) {
  auto final = plataforma::componente_final(ruta);
  return final ? nucleo::utf8_reparado(*final) : std::string();
}

}  // namespace zavel::archivos
