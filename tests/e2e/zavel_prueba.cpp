// Test program: the program's own start-up on the GTK backend, with the end-to-end tests' pages
// embedded beside the web application (under /e2e/) and the updater aimed by its command line:
//   zavel-prueba [--automatizacion] [--actualizacion=URL] [--ca=FILE] [--programa=PATH]
// URL is the manifest's address, FILE a CA to verify it against instead of the system's store,
// PATH the file an install would replace. The program `zavel` has none of this.
#include <cstdio>
#include <string>
#include <string_view>

#include "arranque/arranque.hpp"
#include "marco/actualizacion/servicio.hpp"
#include "marco/backend_gtk.hpp"
#include "plataforma/memoria.hpp"
#include "plataforma/volver_a_ejecutar.hpp"

namespace {

// The value of `--nombre=valor` when `arg` is that option.
bool valor_de(std::string_view arg, std::string_view opcion, std::string& valor) {
  if (!arg.starts_with(opcion) || arg.size() <= opcion.size() || arg[opcion.size()] != '=') {
    return false;
  }
  valor = std::string(arg.substr(opcion.size() + 1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  plataforma::ajustar_asignador();
  // After a restart, the earlier run's children are this one's to reap.
  plataforma::recoger_hijos_heredados();
  marco::OpcionesGtk opciones;
  std::string endpoint, ca, programa;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automatizacion") {
      opciones.automatizacion = true;
    } else if (!valor_de(arg, "--actualizacion", endpoint) && !valor_de(arg, "--ca", ca) &&
               !valor_de(arg, "--programa", programa)) {
      std::fprintf(stderr, "zavel-prueba: opción desconocida %s\n", argv[i]);
      return 2;
    }
  }
  marco::Backend backend = marco::backend_gtk(opciones);
  backend.actualizador = [endpoint, ca, programa] {
    return marco::crear_servicio_de_actualizacion(
        [endpoint, ca, programa](marco::actualizacion::AjustesDelActualizador& a) {
          if (!endpoint.empty()) a.endpoints = {endpoint};
          if (!ca.empty()) a.archivo_ca = ca;
          if (!programa.empty()) a.programa = programa;
        });
  };
  return zavel::arranque::arrancar(backend);
}
