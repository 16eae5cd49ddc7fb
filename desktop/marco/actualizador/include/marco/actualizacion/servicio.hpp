// The "updater" native service: check, download, install, download_and_install.
#pragma once

#include <functional>
#include <memory>

#include "marco/actualizacion/actualizador.hpp"
#include "marco/constructor.hpp"

namespace marco {

// Changes the settings the service read from the context, once, right after reading them: a test
// program aims the service at a local server with a CA of its own, and at a copy of the program.
using AjusteDelActualizador = std::function<void(actualizacion::AjustesDelActualizador&)>;

// The program passes no adjustment: the settings are the context's and the running program's.
std::unique_ptr<ServicioNativo> crear_servicio_de_actualizacion(AjusteDelActualizador ajustar = {});

}  // namespace marco
