// Process entry: the start-up on the GTK backend.
#include <cstdio>
#include <cstring>
#include <string>

#include "arranque/arranque.hpp"
#include "contexto/identidad.hpp"
#include "marco/backend_gtk.hpp"

int main(int argc, char** argv) {
  // Before anything of GTK, so that it answers without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    const std::string linea = std::string(zavel::contexto::kNombreDelProducto) + " " +
                              std::string(zavel::contexto::kVersion) + "\n";
    std::fputs(linea.c_str(), stdout);
    return 0;
  }
  // WebDriver sessions only when asked for explicitly; never by default.
  bool automatizacion = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automatizacion") == 0) automatizacion = true;
  }
  return zavel::arranque::arrancar(marco::backend_gtk(automatizacion));
}
