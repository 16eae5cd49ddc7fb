// The generated application context: configuration, identity, window, policy, update settings,
// permission set, and the embedded web application.
#pragma once

#include "marco/descripcion_de_aplicacion.hpp"

namespace zavel::configuracion {

// Builds every value afresh from the program's constants around `recursos`. A fault (out of
// memory, a constant that does not parse) is thrown. Called once per process, on the context
// thread.
marco::DescripcionDeAplicacion contexto_generado(marco::RecursosIncrustados recursos);

// What contexto_generado returns for `recursos`, unchanged.
marco::DescripcionDeAplicacion crear_contexto(marco::RecursosIncrustados recursos);

}  // namespace zavel::configuracion
