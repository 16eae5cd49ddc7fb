// A backend without a window for start-up tests: its services and its application are fakes
// that record what the start-up handed them.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "marco/constructor.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

namespace prueba_arranque {

class ServicioFalso : public marco::ServicioNativo {
 public:
  explicit ServicioFalso(std::string nombre) : nombre_(std::move(nombre)) {}
  std::string_view nombre() const override { return nombre_; }
  void atender(std::string_view, marco::Llamada llamada) override {
    llamada.respuesta.error("servicio falso");
  }

 private:
  std::string nombre_;
};

class AplicacionConstruidaFalsa : public marco::AplicacionConstruida {
 public:
  explicit AplicacionConstruidaFalsa(int codigo) : codigo_(codigo) {}
  int ejecutar() override { return codigo_; }

 private:
  int codigo_;
};

// What the backend saw.
struct Observacion {
  std::vector<std::string> fabricas;  // factories called, in order
  std::vector<std::string> pasos;     // the builder's record when the application was built
  std::optional<marco::Contexto> contexto;
  std::shared_ptr<marco::prueba::AplicacionDePrueba> app;  // holds the builder's state and hooks
};

// `codigo`: the exit status of the event loop. `fallo_al_construir`: the build fails with it.
// `salir_si_construye`: the process ends at once with that status if the build is reached
// (for death tests that must show no window was ever built).
inline marco::Backend backend_sin_ventana(Observacion& obs, int codigo = 0,
                                          std::optional<std::string> fallo_al_construir = {},
                                          std::optional<int> salir_si_construye = {}) {
  marco::Backend b;
  b.dialogos = [&obs] {
    obs.fabricas.push_back("dialog");
    return std::make_unique<ServicioFalso>("dialog");
  };
  b.actualizador = [&obs] {
    obs.fabricas.push_back("updater");
    return std::make_unique<ServicioFalso>("updater");
  };
  b.proceso = [&obs] {
    obs.fabricas.push_back("process");
    return std::make_unique<ServicioFalso>("process");
  };
  b.construir = [&obs, codigo, fallo_al_construir, salir_si_construye](
                    marco::Constructor constructor, marco::Contexto contexto)
      -> zavel::Resultado<std::unique_ptr<marco::AplicacionConstruida>> {
    if (salir_si_construye) std::_Exit(*salir_si_construye);
    obs.pasos = constructor.pasos();
    obs.contexto = std::move(contexto);
    obs.app = std::make_shared<marco::prueba::AplicacionDePrueba>(constructor);
    if (fallo_al_construir) return zavel::fallo(*fallo_al_construir);
    return std::unique_ptr<marco::AplicacionConstruida>(
        std::make_unique<AplicacionConstruidaFalsa>(codigo));
  };
  return b;
}

}  // namespace prueba_arranque
