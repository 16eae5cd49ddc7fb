// The backend-neutral process-control service ("process"); the self-update service is in
// marco/actualizacion/servicio.hpp.
#pragma once

#include <memory>

#include "marco/constructor.hpp"
#include "zavel/resultado.hpp"

namespace marco {

// "process": `exit {code?}` ends the event loop with the page's code (0 when absent);
// `restart` records the request and ends the loop with 0, after which the backend calls
// reiniciar_si_se_pidio(). Both answer null before the loop ends. Any thread.
std::unique_ptr<ServicioNativo> crear_servicio_de_proceso();

// True once the page asked for a restart. Any thread.
bool reinicio_pedido();

// After the event loop has ended: when a restart was asked for, replaces this process with a
// fresh run of the same program and arguments, and returns only if that failed (with the
// system's description). Returns success at once when no restart was asked for. Main thread.
zavel::Resultado<void> reiniciar_si_se_pidio();

}  // namespace marco
