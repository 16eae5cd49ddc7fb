// The default window icon: 16 x 16 RGBA, rows from the top.
#pragma once

#include "marco/descripcion_de_aplicacion.hpp"

namespace zavel::configuracion {

// Points at pixels stored in the program; nothing is copied. Any thread.
marco::Icono icono_de_ventana();

}  // namespace zavel::configuracion
