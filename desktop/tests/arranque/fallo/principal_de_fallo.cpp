// Test program: the real start-up on the GTK backend with one step made to fail.
//   zavel-prueba-fallo construir   the application build fails (exit 101, message on stderr)
//   zavel-prueba-fallo contexto    the context builder faults (exit 101, no window)
#include <cstring>
#include <stdexcept>

#include "arranque/arranque.hpp"
#include "marco/backend_gtk.hpp"

namespace {

// By value, as the creator type takes it.
marco::DescripcionDeAplicacion contexto_que_falla(
    marco::RecursosIncrustados /*recursos*/) {  // NOLINT(performance-unnecessary-value-param)
  throw std::runtime_error("fallo de prueba del constructor del contexto");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  marco::Backend backend = marco::backend_gtk(false);
  if (std::strcmp(argv[1], "construir") == 0) {
    backend.construir = [](const marco::Constructor&, const marco::DescripcionDeAplicacion&)
        -> zavel::Resultado<std::unique_ptr<marco::AplicacionConstruida>> {
      return zavel::fallo("fallo de prueba al construir la aplicación");
    };
    return zavel::arranque::arrancar(backend);
  }
  if (std::strcmp(argv[1], "contexto") == 0) {
    return zavel::arranque::arrancar_con(backend, contexto_que_falla);
  }
  return 2;
}
