// The "updater" native service: check, download, install, download_and_install.
#pragma once

#include <memory>

#include "marco/constructor.hpp"

namespace marco {

std::unique_ptr<ServicioNativo> crear_servicio_de_actualizacion();

}  // namespace marco
