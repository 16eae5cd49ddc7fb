// Process entry: the start-up on the GTK backend.
#include <cstring>

#include "arranque/arranque.hpp"
#include "marco/backend_gtk.hpp"
#include "plataforma/memoria.hpp"

int main(int argc, char** argv) {
  // Before any thread starts: the pools' threads then share a few arenas.
  plataforma::ajustar_asignador();
  // WebDriver sessions only when asked for explicitly; never by default.
  bool automatizacion = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automatizacion") == 0) automatizacion = true;
  }
  return zavel::arranque::arrancar(marco::backend_gtk(automatizacion));
}
