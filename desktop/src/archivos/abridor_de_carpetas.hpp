// Shows a folder in the system's file manager. The Windows rule is `explorer.exe FOLDER`; here
// it is `xdg-open FOLDER`: one argument, no shell, not waited for.
#pragma once

#include <functional>
#include <string>

#include "zavel/resultado.hpp"

namespace zavel::archivos {

// Placed in the application's state to replace the system's file manager (tests do).
struct AbridorDeCarpetas {
  std::function<Resultado<void>(const std::string& carpeta)> abrir;
};

// Starts the file manager on the folder and returns at once. Any thread.
Resultado<void> abrir_carpeta_en_el_sistema(const std::string& carpeta);

}  // namespace zavel::archivos
