#include "nucleo/progreso.hpp"

#include <nlohmann/json.hpp>

namespace nucleo {

std::string progreso_a_json(const Progreso& p) {
  nlohmann::json j = nlohmann::json::object();
  j["bytes"] = p.bytes;
  j["fase"] = texto_de_fase(p.fase);
  j["rotulo"] = p.rotulo;
  j["total"] = p.total;
  return j.dump();
}

Reloj reloj_del_sistema() {
  return [] { return std::chrono::steady_clock::now(); };
}

void emitir_progreso(EstadoDeProgreso& estado, const Reloj& reloj, const EmisorDeProgreso& emisor,
                     Fase fase, std::uint64_t bytes, std::uint64_t total) {
  const auto ahora = reloj();
  bool emitir = !estado.ultimo_instante || !estado.ultima_fase || *estado.ultima_fase != fase ||
                (total > 0 && bytes >= total);
  // A clock that went back counts as no time passed.
  if (!emitir && ahora > *estado.ultimo_instante) {
    emitir = ahora - *estado.ultimo_instante >= kIntervaloDeProgreso;
  }
  if (!emitir) {
    return;
  }
  // The attempt counts even when the delivery fails.
  estado.ultima_fase = fase;
  estado.ultimo_instante = ahora;
  if (!emisor) {
    return;
  }
  try {
    emisor(Progreso{fase, rotulo_de_fase(fase), bytes, total});
  } catch (...) {
    // Progress never makes a reading fail.
  }
}

}  // namespace nucleo
