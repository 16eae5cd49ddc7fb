/*
 * Keeps the process's sign-in listeners behind a breakable lock: reemplazar puts a new listener
 * in, and tomar hands it to the waiting side. If an earlier holder threw while holding the lock,
 * both answer a task failure.
 */
#include "comandos/acceso_tabla.hpp"

#include <string>

#include "comandos/acceso_frases.hpp"

namespace zavel::comandos {

namespace {

Error inutilizable() {
  return fallo(std::string(acceso::kEstadoInutilizable), Clase::fallo_de_tarea);
}

}  // namespace

Resultado<void> TablaDeEscuchas::reemplazar(std::uint16_t puerto, plataforma::EscuchaTcp escucha) {
  auto guarda = cerrojo_.bloquear();
  if (guarda.roto()) return inutilizable();
  // Clearing first keeps at most one listener in the table.
  escuchas_.clear();
  escuchas_.emplace(puerto, std::move(escucha));
  return {};
}

Resultado<plataforma::EscuchaTcp> TablaDeEscuchas::tomar(std::uint16_t puerto) {
  auto guarda = cerrojo_.bloquear();
  if (guarda.roto()) return inutilizable();
  auto it = escuchas_.find(puerto);
  if (it == escuchas_.end())
    return fallo(std::string(acceso::kNingunaEntrada), Clase::no_encontrada);
  // Moved out before the entry is erased, so the caller ends up owning the listener.
  plataforma::EscuchaTcp escucha = std::move(it->second);
  escuchas_.erase(it);
  return escucha;
}

TablaDeEscuchas& escuchas_de_acceso() {
  // Never destroyed: a wait may still be taking its listener while the process ends.
  static TablaDeEscuchas* tabla = new TablaDeEscuchas();
  return *tabla;
}

}  // namespace zavel::comandos
