// The WebKitGTK backend: the real window.
#pragma once

#include <optional>
#include <string>

#include "marco/constructor.hpp"

namespace marco {

struct OpcionesGtk {
  // Accept WebDriver sessions (only when the program was started with the explicit
  // automation flag).
  bool automatizacion = false;
  // Development builds only: the window "main" loads from this development server instead of
  // the embedded files, and only that origin gets the page scripts and the bridge. An empty
  // text is the configuration's address. Must be plain http on the loopback host.
  std::optional<std::string> servidor_de_desarrollo;
};

// The backend that builds the application on GTK 3 + WebKitGTK 4.1. Main thread only.
Backend backend_gtk(OpcionesGtk opciones);
inline Backend backend_gtk(bool automatizacion = false) {
  return backend_gtk(OpcionesGtk{automatizacion, {}});
}

}  // namespace marco
