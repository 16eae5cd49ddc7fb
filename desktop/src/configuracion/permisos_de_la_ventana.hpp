// The permission catalogue of the framework's modules and the set granted to the window `main`.
#pragma once

#include <string>
#include <vector>

#include "marco/permisos.hpp"

namespace zavel::configuracion {

// One entry per module ("core:app" ... "core:window", "dialog", "process", "updater") plus the
// "core" group. Each built afresh.
marco::CatalogoDePermisos catalogo_de_permisos();

// The identifiers the window `main` is granted: the default sets of "core" and of the three
// plugins.
std::vector<std::string> permisos_de_la_ventana_principal();

// Resolves permission identifiers through the catalogue into allowed operation keys
// "plugin:<module>|<command>", each with one local grant for the window `main`. Throws on an
// identifier the catalogue lacks (the catalogue is constant, so that is a fault of the build).
marco::ConjuntoDePermisos conjunto_de_permisos(const marco::CatalogoDePermisos& catalogo,
                                               const std::vector<std::string>& identificadores);

}  // namespace zavel::configuracion
