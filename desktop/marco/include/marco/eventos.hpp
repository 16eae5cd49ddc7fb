// Window events as a listener receives them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace marco {

class Aplicacion;

struct EventoDeVentana {
  enum class Tipo {
    arrastre_entra,    // files enter the window: rutas and position
    arrastre_encima,   // they move over it: position
    arrastre_soltado,  // they are dropped: rutas in the drop's order, and position
    arrastre_sale,     // they leave: nothing
    otro,
  };
  Tipo tipo = Tipo::otro;
  std::vector<std::string> rutas;
  double x = 0;
  double y = 0;
};

// Called on the main thread, inside the window's event dispatch, for every window event.
using OyenteDeVentana =
    std::function<void(Aplicacion& app, std::string_view ventana, const EventoDeVentana& evento)>;

}  // namespace marco
