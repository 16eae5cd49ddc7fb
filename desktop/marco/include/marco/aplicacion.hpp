// The running application as commands and listeners see it.
#pragma once

#include <string>
#include <string_view>

#include "marco/estado.hpp"

namespace marco {

class Dialogos;

enum class Tema { claro, oscuro, sistema };

class Aplicacion {
 public:
  virtual ~Aplicacion() = default;

  RegistroDeEstado& estado() { return estado_; }

  // Sends an event by name with a JSON payload to every window. Any thread.
  virtual void emitir(std::string_view evento, std::string payload_json) = 0;

  // The native dialog service. Any thread; a task awaits a pick with marco::elegir().
  virtual Dialogos& dialogos() = 0;

  // Light, dark, or back to the system's setting, for the named window. Main thread only.
  virtual void poner_tema(std::string_view ventana, Tema tema) = 0;

  // Ends the event loop with this exit status. Any thread.
  virtual void salir(int codigo) = 0;

 private:
  RegistroDeEstado estado_;
};

}  // namespace marco
