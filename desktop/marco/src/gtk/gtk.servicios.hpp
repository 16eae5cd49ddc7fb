// The GTK backend's native services. Internal to the backend.
#pragma once

#include <memory>
#include <string>

#include "marco/constructor.hpp"

namespace marco::gtk {

// Stands in for a service whose GTK implementation is not in the program: every operation
// answers an error naming it, never a pretended success.
std::unique_ptr<ServicioNativo> servicio_no_disponible(std::string nombre);

}  // namespace marco::gtk
