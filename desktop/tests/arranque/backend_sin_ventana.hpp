// The headless backend for start-up tests, recording what the start-up handed it.
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "marco/constructor.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

namespace prueba_arranque {

// What the backend saw.
struct Observacion {
  std::vector<std::string> fabricas;  // factories called, in order
  std::vector<std::string> pasos;     // the builder's record when the application was built
  std::optional<marco::DescripcionDeAplicacion> descripcion;
  bool construida = false;  // the application was built and its loop ran
  // Runs inside the event loop, on the running application.
  std::function<void(marco::prueba::AplicacionDePrueba&)> en_marcha;
};

// `codigo`: the exit status of the event loop. `fallo_al_construir`: the build fails with it.
// `salir_si_construye`: the process ends at once with that status if the build is reached
// (for death tests that must show no window was ever built).
inline marco::Backend backend_sin_ventana(Observacion& obs, int codigo = 0,
                                          std::optional<std::string> fallo_al_construir = {},
                                          std::optional<int> salir_si_construye = {}) {
  marco::prueba::OpcionesDePrueba opciones;
  opciones.bucle = [&obs, codigo](marco::prueba::AplicacionDePrueba& app) {
    obs.construida = true;
    if (obs.en_marcha) obs.en_marcha(app);
    return codigo;
  };
  opciones.al_construir =
      [&obs, fallo_al_construir, salir_si_construye](
          const marco::Constructor& constructor,
          const marco::DescripcionDeAplicacion& descripcion) -> zavel::Resultado<void> {
    if (salir_si_construye) std::_Exit(*salir_si_construye);
    obs.pasos = constructor.pasos();
    obs.descripcion = descripcion;
    if (fallo_al_construir) return zavel::fallo(*fallo_al_construir);
    return {};
  };
  marco::Backend b = marco::prueba::backend_de_prueba(std::move(opciones));
  for (auto [nombre, fabrica] :
       {std::pair{"dialog", &b.dialogos}, std::pair{"updater", &b.actualizador},
        std::pair{"process", &b.proceso}}) {
    *fabrica = [&obs, nombre = std::string(nombre), real = *fabrica] {
      obs.fabricas.push_back(nombre);
      return real();
    };
  }
  return b;
}

}  // namespace prueba_arranque
