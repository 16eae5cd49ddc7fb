/*
 * Provides the "process" service the page uses to quit or restart. exit replies and then asks the
 * application to end with the given code. restart sets a process-wide atomic flag before ending
 * with 0. Callers then check reinicio_pedido or call reiniciar_si_se_pidio, which re-executes the
 * program only when that flag was set.
 */
#include <atomic>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "marco/argumentos.hpp"
#include "marco/servicios.hpp"
#include "plataforma/volver_a_ejecutar.hpp"

namespace marco {

namespace {

// Atomic because it is set while serving a call and read later through reinicio_pedido and
// reiniciar_si_se_pidio. Once set, it is never cleared.
std::atomic<bool> reinicio{false};

// The page's exit code: a 32-bit integer.
struct CodigoDeSalida {
  int valor;
};

}  // namespace

template <>
struct Decodificador<CodigoDeSalida> {
  static zavel::Resultado<CodigoDeSalida> decodificar(const nlohmann::json& v,
                                                      std::string_view clave) {
    // Non-integers and integers outside [-2147483648, 2147483647] are refused, so the cast below
    // cannot narrow the value.
    if (!v.is_number_integer() ||
        v.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        v.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
      return zavel::fallo("`" + std::string(clave) + "` must be a 32-bit integer");
    }
    return CodigoDeSalida{static_cast<int>(v.get<std::int64_t>())};
  }
};

namespace {

void salir(Llamada& llamada) {
  auto codigo = opcional<CodigoDeSalida>(llamada, "code", kPorOperacion);
  if (!codigo) {
    llamada.respuesta.error(codigo.error());
    return;
  }
  // The reply is sent before salir, so the page gets its answer while the application is still
  // running.
  llamada.respuesta.ok_json("null");
  // An absent `code` exits with 0. A present one exits with its value, for example {"code": 3}
  // exits with 3.
  llamada.app->salir(*codigo ? (*codigo)->valor : 0);
}

void reiniciar(Llamada& llamada) {
  // The flag is set before salir, so anyone checking it after the exit sees the request.
  reinicio = true;
  llamada.respuesta.ok_json("null");
  llamada.app->salir(0);
}

constexpr TablaDeOperaciones<void (*)(Llamada&), 2> kOperaciones{{
    {"exit", salir},
    {"restart", reiniciar},
}};
static_assert(nombres_unicos(kOperaciones), "two process operations share a name");

class ServicioDeProceso final : public ServicioNativo {
 public:
  std::string_view nombre() const override { return "process"; }

  void atender(std::string_view operacion, Llamada llamada) override {
    if (const auto* o = buscar_operacion(kOperaciones, operacion)) {
      o->cuerpo(llamada);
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
  // With no pending restart this succeeds without doing anything; otherwise the result of the
  // re-execution is returned.
  if (!reinicio.load()) return {};
  return plataforma::volver_a_ejecutar();
}

}  // namespace marco
