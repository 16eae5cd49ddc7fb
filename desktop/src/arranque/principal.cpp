// Process entry: the start-up on the GTK backend.
#include <cstdio>
#include <string>
#include <string_view>

#include "arranque/arranque.hpp"
#include "configuracion/identidad.hpp"
#include "marco/backend_gtk.hpp"
#include "plataforma/memoria.hpp"
#include "plataforma/volver_a_ejecutar.hpp"

namespace {

constexpr std::string_view kOpcionDeDesarrollo = "--servidor-de-desarrollo";

}  // namespace

int main(int argc, char** argv) {
  // Before anything of GTK, so that it answers without a display.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    const std::string linea = std::string(zavel::configuracion::kNombreDelProducto) + " " +
                              std::string(zavel::configuracion::kVersion) + "\n";
    std::fputs(linea.c_str(), stdout);
    return 0;
  }
  // Before any thread starts: the pools' threads then share a few arenas.
  plataforma::ajustar_asignador();
  // After a restart, the earlier run's children are this one's to reap.
  plataforma::recoger_hijos_heredados();
  marco::OpcionesGtk opciones;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // WebDriver sessions only when asked for explicitly; never by default.
    if (arg == "--automatizacion") opciones.automatizacion = true;
    if (arg == kOpcionDeDesarrollo || arg.starts_with(std::string(kOpcionDeDesarrollo) + "=")) {
#ifdef ZAVEL_DESARROLLO
      // Without an address: the configuration's.
      opciones.servidor_de_desarrollo = std::string(arg.size() > kOpcionDeDesarrollo.size()
                                                        ? arg.substr(kOpcionDeDesarrollo.size() + 1)
                                                        : "");
#else
      // Only development builds may load pages from outside the program.
      std::fprintf(stderr,
                   "Esta compilación de Zavel no es de desarrollo: la opción "
                   "--servidor-de-desarrollo sólo la "
                   "aceptan las compilaciones de desarrollo.\n");
      return zavel::arranque::kSalidaPorFallo;
#endif
    }
  }
  return zavel::arranque::arrancar(marco::backend_gtk(opciones));
}
