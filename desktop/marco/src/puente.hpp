// The page-call bridge: checks the per-run key and the permission set, then routes each call
// to the framework's own operations, a native service or the application's call handler.
// Internal to the framework; backend-neutral.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "marco/constructor.hpp"
#include "marco/descripcion_de_aplicacion.hpp"
#include "marco/llamada.hpp"
#include "marco/motor.hpp"
#include "marco/permisos.hpp"

namespace marco {

// What the framework's own operations need from the backend. Main thread only.
class VentanasDelPuente {
 public:
  virtual ~VentanasDelPuente() = default;
  // The window's title; nullopt when there is no window with that label.
  virtual std::optional<std::string> titulo(std::string_view ventana) = 0;
  // Opens or closes the web inspector; false when this build has no inspector.
  virtual bool alternar_herramientas(std::string_view ventana) = 0;
  // Sends one event to the page of one window (its listeners were checked already).
  virtual void enviar_evento(std::string_view ventana, std::string_view evento,
                             const std::string& payload_json) = 0;
  // What the framework-version query answers: the version of the engine serving the window.
  virtual std::string version_del_motor() = 0;
};

// Raw bytes as the core script sends them (typed arrays do not survive the message as such).
std::optional<std::vector<std::uint8_t>> bytes_de_base64(std::string_view texto);

using AdmisionDeOperacion =
    std::function<bool(const ConjuntoDePermisos&, std::string_view, const Llamante&)>;

class Puente {
 public:
  Puente(std::string llave_hex, const DescripcionDeAplicacion& descripcion, Aplicacion& app,
         VentanasDelPuente& ventanas, std::vector<ServicioNativo*> servicios,
         ManejadorDeLlamadas manejador, AdmisionDeOperacion admitir = &admitir_operacion);

  // Answers the call exactly once, now or later from any thread. Main thread only.
  // `contenido_propio`: the calling window shows the application's own content.
  void atender(MensajeDePagina mensaje, Respuesta respuesta, std::string_view ventana,
               bool contenido_propio);

  // Whether the page of this window listens to the event. Any thread.
  bool escucha(std::string_view ventana, std::string_view evento) const;
  // Drops every listener of a window (its document went away). Any thread.
  void olvidar_oyentes(std::string_view ventana);
  // Before any call arrives. Main thread.
  void cambiar_manejador(ManejadorDeLlamadas manejador) { manejador_ = std::move(manejador); }

  // The refusal of a call that lacks this run's key.
  static std::string texto_llave_invalida(std::string_view orden);
  // The answer of an admitted operation that this framework does not implement.
  static std::string texto_operacion_no_disponible(std::string_view orden);

 private:
  struct Operaciones;

  std::string llave_hex_;
  const DescripcionDeAplicacion& descripcion_;
  Aplicacion& app_;
  VentanasDelPuente& ventanas_;
  std::map<std::string, ServicioNativo*, std::less<>> servicios_;
  ManejadorDeLlamadas manejador_;
  AdmisionDeOperacion admitir_;

  mutable std::mutex mutex_;
  // (window, event) -> page-side listener ids.
  std::map<std::pair<std::string, std::string>, std::set<std::int64_t>, std::less<>> oyentes_;
};

}  // namespace marco
