// The WebKitGTK backend: the real window.
#pragma once

#include "marco/constructor.hpp"

namespace marco {

// The backend that builds the application on GTK 3 + WebKitGTK 4.1. Main thread only.
// `automatizacion`: accept WebDriver sessions (only when the program was started with the
// explicit automation flag).
Backend backend_gtk(bool automatizacion = false);

}  // namespace marco
