// The reply of a pick or a save: the path as one JSON string, or null.
#pragma once

#include <optional>
#include <string>

#include "marco/respuesta.hpp"

namespace zavel::archivos {

inline std::string texto_o_nulo(std::optional<std::string> texto) {
  return texto ? marco::como_cadena_json(*texto) : std::string("null");
}

}  // namespace zavel::archivos
