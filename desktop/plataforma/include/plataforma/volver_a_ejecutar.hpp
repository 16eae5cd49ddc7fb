// Replacing the running program with a fresh run of itself, for the page's restart request.
#pragma once

#include "zavel/resultado.hpp"

namespace plataforma {

// Executes this program's own file again with the arguments it was started with, in place of
// the current process (same process id, environment and folder; descriptors marked
// close-on-exec are closed). Returns only on failure, with the system's description. Call
// with no other thread in the middle of work that must finish. Main thread.
zavel::Resultado<void> volver_a_ejecutar();

// The children a run has before it starts any are the earlier run's (the web engine's
// processes, which end only once the exec has closed their channels): nothing in this run
// knows them, so each would stay a zombie once it ends. Reaps each as it ends, on a detached
// thread. Call once at start-up, before any child is started. Any thread.
void recoger_hijos_heredados();

}  // namespace plataforma
