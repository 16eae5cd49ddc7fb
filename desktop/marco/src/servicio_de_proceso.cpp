#include <atomic>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "marco/servicios.hpp"
#include "plataforma/volver_a_ejecutar.hpp"

namespace marco {

namespace {

std::atomic<bool> reinicio{false};

class ServicioDeProceso final : public ServicioNativo {
 public:
  std::string_view nombre() const override { return "process"; }

  void atender(std::string_view operacion, Llamada llamada) override {
    if (operacion == "exit") {
      int codigo = 0;
      const auto* args = std::get_if<nlohmann::json>(&llamada.argumentos);
      if (args != nullptr && args->is_object()) {
        auto it = args->find("code");
        if (it != args->end() && !it->is_null()) {
          if (!it->is_number_integer() ||
              it->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
              it->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
            llamada.respuesta.error(
                "invalid args for process|exit: `code` must be a 32-bit integer");
            return;
          }
          codigo = static_cast<int>(it->get<std::int64_t>());
        }
      }
      llamada.respuesta.ok_json("null");
      llamada.app->salir(codigo);
      return;
    }
    if (operacion == "restart") {
      reinicio = true;
      llamada.respuesta.ok_json("null");
      llamada.app->salir(0);
      return;
    }
    llamada.respuesta.error("process." + std::string(operacion) +
                            " is not an operation of the process service");
  }
};

}  // namespace

std::unique_ptr<ServicioNativo> crear_servicio_de_proceso() {
  return std::make_unique<ServicioDeProceso>();
}

bool reinicio_pedido() { return reinicio.load(); }

zavel::Resultado<void> reiniciar_si_se_pidio() {
  if (!reinicio.load()) return {};
  return plataforma::volver_a_ejecutar();
}

}  // namespace marco
