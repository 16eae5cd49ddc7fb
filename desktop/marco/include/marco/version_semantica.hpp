// Semantic versions: reading "MAJOR.MINOR.PATCH[-pre][+build]" and precedence.
#pragma once

#include <string_view>

#include "marco/descripcion_de_aplicacion.hpp"
#include "zavel/resultado.hpp"

namespace marco {

zavel::Resultado<VersionSemantica> leer_version(std::string_view texto);

// Precedence: <0, 0, >0. The build part does not count; a pre-release sorts before its
// release, and pre-release identifiers compare numerically when both are numbers.
int comparar_versiones(const VersionSemantica& a, const VersionSemantica& b);

}  // namespace marco
