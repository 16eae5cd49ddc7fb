// zv_tema: the window's colour scheme, as the page asks for it.
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

// Maps the page's three theme names onto the framework's enum, with "auto" becoming Tema::sistema.
// Any other text, including an empty one or a different case such as "Claro", is refused before
// the window is touched.
ResultadoDeOrden zv_tema(marco::Llamada& llamada) {
  auto tema = argumento<std::string>(llamada, "tema");
  if (!tema) return std::move(tema).como_error();
  marco::Tema elegido;
  if (*tema == "claro") {
    elegido = marco::Tema::claro;
  } else if (*tema == "oscuro") {
    elegido = marco::Tema::oscuro;
  } else if (*tema == "auto") {
    elegido = marco::Tema::sistema;
  } else {
    return fallo("«" + *tema + "» no es un tema de Zavel (auto, claro, oscuro).", Clase::rechazada);
  }
  llamada.app->poner_tema(llamada.ventana, elegido);
  return nulo();
}

}  // namespace zavel::comandos
