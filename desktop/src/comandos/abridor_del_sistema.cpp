/*
 * Uses the opener that the application registered in its state if there is one; a call without an
 * application, or with none registered, gets the system's abrir_con_el_sistema.
 */
#include "comandos/abridor_del_sistema.hpp"

#include "marco/aplicacion.hpp"
#include "plataforma/abrir_con_el_sistema.hpp"

namespace zavel::comandos {

AbridorDelSistema abridor_del_sistema(const marco::Llamada& llamada) {
  if (llamada.app != nullptr) {
    if (auto registrado = llamada.app->estado().buscar<AbridorDelSistema>()) return *registrado;
  }
  return AbridorDelSistema{plataforma::abrir_con_el_sistema};
}

}  // namespace zavel::comandos
