// Replacing the running program with a fresh run of itself, for the page's restart request.
#pragma once

#include "zavel/resultado.hpp"

namespace plataforma {

// Executes this program's own file again with the arguments it was started with, in place of
// the current process (same process id, environment and folder; descriptors marked
// close-on-exec are closed). Returns only on failure, with the system's description. Call
// with no other thread in the middle of work that must finish. Main thread.
zavel::Resultado<void> volver_a_ejecutar();

}  // namespace plataforma
