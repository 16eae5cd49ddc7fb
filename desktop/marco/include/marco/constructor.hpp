// The application builder: records services, state, listeners and the call handler, then a
// backend builds the running application from it and a context.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "marco/descripcion_de_aplicacion.hpp"
#include "marco/estado.hpp"
#include "marco/eventos.hpp"
#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace marco {

// A native service registered by name ("dialog", "updater", "process").
class ServicioNativo {
 public:
  virtual ~ServicioNativo() = default;
  virtual std::string_view nombre() const = 0;
  // Called once when the application is built, before any call arrives. Main thread.
  virtual void preparar(const DescripcionDeAplicacion& /*descripcion*/) {}
  // Answers "plugin:<nombre>|<operacion>" after the permission check admitted it.
  virtual void atender(std::string_view operacion, Llamada llamada) = 0;
};

// The key every page call must carry, fresh for each run.
using LlaveDeLlamadas = std::array<std::uint8_t, 32>;

class Constructor {
 public:
  // Draws a fresh key for page calls from the operating system's random source.
  Constructor();

  Constructor& servicio(std::unique_ptr<ServicioNativo> servicio);
  template <class T>
  Constructor& estado(std::shared_ptr<T> valor) {
    estado_pendiente_.push_back([v = std::move(valor)](RegistroDeEstado& r) { r.poner(v); });
    pasos_.push_back(std::string("estado:") + typeid(T).name());
    return *this;
  }
  Constructor& oyente_de_ventana(OyenteDeVentana oyente);
  Constructor& manejador_de_llamadas(ManejadorDeLlamadas manejador);

  // For backends.
  const LlaveDeLlamadas& llave() const { return llave_; }
  std::string llave_hex() const;
  std::vector<std::unique_ptr<ServicioNativo>>& servicios() { return servicios_; }
  std::vector<OyenteDeVentana>& oyentes() { return oyentes_; }
  ManejadorDeLlamadas& manejador() { return manejador_; }
  void poner_estado_en(RegistroDeEstado& registro);
  // What was recorded, in order: "servicio:<nombre>", "estado:<type name>",
  // "oyente_de_ventana", "manejador_de_llamadas". The start-up's order is fixed; this shows it.
  const std::vector<std::string>& pasos() const { return pasos_; }

 private:
  LlaveDeLlamadas llave_{};
  std::vector<std::unique_ptr<ServicioNativo>> servicios_;
  std::vector<std::function<void(RegistroDeEstado&)>> estado_pendiente_;
  std::vector<OyenteDeVentana> oyentes_;
  ManejadorDeLlamadas manejador_;
  std::vector<std::string> pasos_;
};

// A built application, ready to run.
class AplicacionConstruida {
 public:
  virtual ~AplicacionConstruida() = default;
  // Runs the event loop on the calling (main) thread and returns the exit status once the loop
  // has ended (window closed, exit or restart asked for) and the tasks of the page's calls have
  // ended too (Runtime::terminar_tareas): no task runs into a destroyed application.
  virtual int ejecutar() = 0;
  // False when some task still ran when ejecutar() stopped waiting for it: the application
  // must then not be destroyed. Main thread.
  virtual bool se_puede_destruir() const { return true; }
};

// How long the end of the event loop waits for running tasks before it gives up on them.
inline constexpr std::chrono::milliseconds kPlazoDeCierre{10'000};

// What a backend offers the start-up: its three native services, and the building of the
// application from the builder and the context (which fails with a description).
struct Backend {
  std::function<std::unique_ptr<ServicioNativo>()> dialogos;      // "dialog"
  std::function<std::unique_ptr<ServicioNativo>()> actualizador;  // "updater"
  std::function<std::unique_ptr<ServicioNativo>()> proceso;       // "process"
  std::function<zavel::Resultado<std::unique_ptr<AplicacionConstruida>>(Constructor,
                                                                        DescripcionDeAplicacion)>
      construir;
};

}  // namespace marco
