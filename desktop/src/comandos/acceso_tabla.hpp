// The table of open sign-in listeners: at most one waits here for its wait to take it.
#pragma once

#include <cstdint>
#include <map>

#include "comandos/cerrojo_rompible.hpp"
#include "plataforma/escucha_tcp.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

class TablaDeEscuchas {
 public:
  // Closes every listener held and enters `escucha` under `puerto`. When the lock is broken,
  // closes `escucha` and leaves the table as it was. Any thread.
  Resultado<void> reemplazar(std::uint16_t puerto, plataforma::EscuchaTcp escucha);

  // Takes the listener for `puerto` out of the table; the caller owns it from then on.
  // Any thread.
  Resultado<plataforma::EscuchaTcp> tomar(std::uint16_t puerto);

 private:
  CerrojoRompible cerrojo_;
  std::map<std::uint16_t, plataforma::EscuchaTcp> escuchas_;  // guarded by cerrojo_
};

// The process's table, created empty on first use.
TablaDeEscuchas& escuchas_de_acceso();

}  // namespace zavel::comandos
