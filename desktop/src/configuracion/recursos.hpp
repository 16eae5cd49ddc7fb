// The embedded web application, generated at build time from www/.
#pragma once

#include "marco/descripcion_de_aplicacion.hpp"

namespace zavel::configuracion {

// The build-time table: files by exact path, script hashes, and the per-document map. Nothing
// is indexed or decompressed here. Any thread.
marco::RecursosIncrustados recursos_incrustados();

}  // namespace zavel::configuracion
