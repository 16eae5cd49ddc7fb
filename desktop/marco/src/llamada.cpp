#include "marco/llamada.hpp"

namespace marco {

std::string texto_orden_desconocida(std::string_view orden) {
  return "Command " + std::string(orden) + " not found";
}

}  // namespace marco
