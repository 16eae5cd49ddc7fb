/*
 * Registers the "updater" service, which answers every call with an error. The four operation
 * names it recognises get a "not built yet" message. Any other name gets a "not an operation"
 * message, so the page can tell a known but unavailable operation from a misspelled one.
 */
#include <array>
#include <string>

#include "marco/servicios.hpp"

namespace marco {

namespace {

// The self-update arrives later; until then every operation says so instead of pretending.
class ServicioDeActualizacion final : public ServicioNativo {
 public:
  std::string_view nombre() const override { return "updater"; }

  void atender(std::string_view operacion, Llamada llamada) override {
    // The known names. Adding one here changes only which of the two error messages the caller
    // receives.
    constexpr std::array<std::string_view, 4> kOperaciones{"check", "download", "install",
                                                           "download_and_install"};
    for (auto op : kOperaciones) {
      if (op == operacion) {
        llamada.respuesta.error("updater." + std::string(operacion) +
                                " is not built in this program yet");
        return;
      }
    }
    llamada.respuesta.error("updater." + std::string(operacion) +
                            " is not an operation of the updater service");
  }
};

}  // namespace

// A fresh instance per call; the service holds no state.
std::unique_ptr<ServicioNativo> crear_servicio_de_actualizacion() {
  return std::make_unique<ServicioDeActualizacion>();
}

}  // namespace marco
