/*
 * Supplies the four embedded page scripts as views, in a fixed order: nucleo, dialogo, proceso,
 * actualizador. Each view takes its explicit length, so a script's end does not depend on a
 * terminating NUL.
 */
#include "marco/scripts_de_pagina.hpp"

#include <cstddef>

namespace marco::textos {
extern const char nucleo_js[];
extern const std::size_t nucleo_js_largo;
extern const char dialogo_js[];
extern const std::size_t dialogo_js_largo;
extern const char proceso_js[];
extern const std::size_t proceso_js_largo;
extern const char actualizador_js[];
extern const std::size_t actualizador_js_largo;
}  // namespace marco::textos

namespace marco {

std::vector<std::string_view> scripts_de_pagina() {
  using namespace textos;
  return {{nucleo_js, nucleo_js_largo},
          {dialogo_js, dialogo_js_largo},
          {proceso_js, proceso_js_largo},
          {actualizador_js, actualizador_js_largo}};
}

}  // namespace marco
