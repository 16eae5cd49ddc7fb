// How commands hand an address or a folder to the desktop: the system's opener, or one that
// the application registered in its state (tests put a recorder there).
#pragma once

#include <functional>
#include <string>

#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

struct AbridorDelSistema {
  // Starts the desktop's handler for `que` without waiting for it; the error is the system's
  // description.
  std::function<Resultado<void>(const std::string& que)> abrir;
};

// The opener registered in the application's state, or the system's own. Any thread.
AbridorDelSistema abridor_del_sistema(const marco::Llamada& llamada);

}  // namespace zavel::comandos
