// Progress of a file reading and its throttle: one report per phase change, per last block,
// and otherwise at most one every 120 ms.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/fase.hpp"

namespace nucleo {

// One progress report, the payload of the "zv://progreso" event.
struct Progreso {
  Fase fase;
  std::string_view rotulo;  // static text of the phase
  std::uint64_t bytes;
  std::uint64_t total;
};

// The payload as compact JSON: {"bytes":..,"fase":..,"rotulo":..,"total":..}.
std::string progreso_a_json(const Progreso& progreso);

// A monotonic clock. The command layer passes steady_clock::now; tests pass a fake one.
using Reloj = std::function<std::chrono::steady_clock::time_point()>;
// Delivers one report to the page. May throw: a failed emission is dropped.
using EmisorDeProgreso = std::function<void(const Progreso&)>;

Reloj reloj_del_sistema();

// One per opening, shared by both passes; nothing emitted at creation.
struct EstadoDeProgreso {
  std::optional<Fase> ultima_fase;
  std::optional<std::chrono::steady_clock::time_point> ultimo_instante;
};

inline constexpr std::chrono::nanoseconds kIntervaloDeProgreso{120'000'000};

// Emits at most one report. Called on the reading thread, one call at a time.
void emitir_progreso(EstadoDeProgreso& estado, const Reloj& reloj, const EmisorDeProgreso& emisor,
                     Fase fase, std::uint64_t bytes, std::uint64_t total);

}  // namespace nucleo
