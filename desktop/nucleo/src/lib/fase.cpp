#include "nucleo/fase.hpp"

namespace nucleo {

// Names for each phase; any phase other than huella gets the tabla names.
std::string_view texto_de_fase(Fase fase) { return fase == Fase::huella ? "huella" : "tabla"; }

std::string_view rotulo_de_fase(Fase fase) {
  return fase == Fase::huella ? "Firmando el archivo" : "Leyendo y perfilando";
}

}  // namespace nucleo
