// The settings of the window `main`.
#pragma once

#include "marco/descripcion_de_aplicacion.hpp"

namespace zavel::configuracion {

marco::AjustesDeVentana ajustes_de_la_ventana_principal();

}  // namespace zavel::configuracion
