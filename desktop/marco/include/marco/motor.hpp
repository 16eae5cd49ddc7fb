// The backend-neutral engine of a running application: the assembly every backend goes
// through (services, state, listeners, origins, the page-call bridge), the life of a page call
// and of an event, and the end of the event loop. A backend derives from it and fills the
// hooks: open the display, make the engine and each window, run and stop the loop, run code on
// the main thread, run a script in a window's page.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marco/aplicacion.hpp"
#include "marco/constructor.hpp"
#include "marco/descripcion_de_aplicacion.hpp"
#include "marco/eventos.hpp"
#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace marco {

class Puente;

struct OrigenesDeLaVentana {
  // The application's own content: its scheme, and the development server in development
  // builds. Only these get the page scripts and the bridge.
  std::vector<std::string> propios;
  // Outside origins the policy lets into frames (frame-src): they may load, in a frame.
  std::vector<std::string> en_marcos;
};

// One call as the page script sent it, before any check.
struct MensajeDePagina {
  std::optional<std::string> llave;  // absent when the caller sent none
  std::string orden;
  Carga argumentos;
};

class Motor : public Aplicacion, public AplicacionConstruida {
 public:
  // `servidor_de_desarrollo`: the window "main" loads from this development server instead of
  // the embedded files (an empty text is the configuration's address); nullopt: it does not.
  Motor(Constructor constructor, DescripcionDeAplicacion descripcion,
        std::optional<std::string> servidor_de_desarrollo = std::nullopt);
  ~Motor() override;
  Motor(const Motor&) = delete;
  Motor& operator=(const Motor&) = delete;

  // The assembly, in this order: the backend opens (abrir), each service takes its part of the
  // description, the state and the window listeners are installed, the origins are fixed, the
  // bridge is built, the backend makes its engine (preparar_motor), then one window for each
  // setting that asks for one (crear_ventana). Fails with a description. Main thread.
  zavel::Resultado<void> construir();

  // Aplicacion
  void emitir(std::string_view evento, std::string payload_json) override;  // any thread
  Dialogos& dialogos() override;                                            // the "dialog" service
  void salir(int codigo) override;                                          // any thread

  // AplicacionConstruida: the loop runs until it is asked to end or the last window goes; then
  // the tasks end (Runtime::terminar_tareas) while the backend keeps turning its loop.
  int ejecutar() override;
  bool se_puede_destruir() const override;

  // What the backend needs. Main thread unless said otherwise.
  const DescripcionDeAplicacion& descripcion() const { return descripcion_; }
  // Where the windows' pages may go; fixed once the application is built.
  const OrigenesDeLaVentana& origenes() const { return origenes_; }
  // The development server the window "main" loads from; empty when it loads the embedded files.
  const std::string& servidor_de_desarrollo() const { return servidor_de_desarrollo_; }
  // The page scripts as a window installs them: the core one carries this run's key and the
  // application's origins.
  std::vector<std::string> scripts_de_pagina() const;
  // The address a window loads: a relative one is one of the application's files.
  std::string direccion_de(const AjustesDeVentana& ajustes) const;

  // A page call from the window's page, answered exactly once through `respuesta`.
  void atender(MensajeDePagina mensaje, Respuesta respuesta, std::string_view ventana);
  // The window's page went away: its listeners go with it. Any thread.
  void olvidar_oyentes(std::string_view ventana);
  // Window listeners, in the order they were added.
  void avisar(std::string_view ventana, const EventoDeVentana& evento);
  // Files dropped on a window: the listeners first (they grant the paths), then the page's
  // drop event.
  void soltar_archivos(std::string_view ventana, const EventoDeVentana& evento);
  // Sends one event to the page of one window, if it shows the application's own content.
  void enviar_evento(std::string_view ventana, std::string_view evento,
                     const std::string& payload_json);
  // The window is gone; the loop ends when it was the last one.
  void ventana_cerrada(std::string_view ventana);

 protected:
  // Hooks a backend fills. Main thread unless said otherwise.
  // Opens the display (or whatever the backend needs first).
  virtual zavel::Resultado<void> abrir() = 0;
  // The origin the embedded files are served from.
  virtual std::string origen_propio() const = 0;
  // Makes what the windows share (the web engine, its scheme, the loop).
  virtual zavel::Resultado<void> preparar_motor() = 0;
  // Makes and shows one window with its view.
  virtual zavel::Resultado<void> crear_ventana(const AjustesDeVentana& ajustes) = 0;
  // Runs the event loop until terminar_bucle().
  virtual void correr_bucle() = 0;
  virtual void terminar_bucle() = 0;
  // One turn of the loop, without waiting long, while the tasks end.
  virtual void girar_bucle() = 0;
  // Runs f on the main thread and returns at once. Any thread.
  virtual void en_hilo_principal(std::function<void()> f) = 0;
  // Whether the window shows a document of the application's own content; false when there is
  // no such window.
  virtual bool muestra_contenido_propio(std::string_view ventana) = 0;
  // Runs a script in the window's page, not waiting for it.
  virtual void ejecutar_script(std::string_view ventana, const std::string& js) = 0;
  // The window's title; nullopt when there is no window with that label.
  virtual std::optional<std::string> titulo(std::string_view ventana) = 0;
  // Opens or closes the web inspector; false when this build has no inspector.
  virtual bool alternar_herramientas(std::string_view ventana) = 0;
  // The version of the engine serving the windows.
  virtual std::string version_del_motor() = 0;

  // The exit status asked for so far. Any thread.
  std::optional<int> codigo_pedido() const;
  // The key every page call must carry.
  std::string llave_hex() const { return constructor_.llave_hex(); }
  // Replaces the call handler: for the headless backend, whose tests set it after building.
  void cambiar_manejador(ManejadorDeLlamadas manejador);

 private:
  struct Ventanas;

  Constructor constructor_;
  DescripcionDeAplicacion descripcion_;
  std::optional<std::string> servidor_pedido_;
  std::string servidor_de_desarrollo_;
  OrigenesDeLaVentana origenes_;
  std::vector<std::unique_ptr<ServicioNativo>> servicios_;
  std::vector<OyenteDeVentana> oyentes_;
  std::unique_ptr<Ventanas> ventanas_del_puente_;
  std::unique_ptr<Puente> puente_;
  std::vector<std::string> abiertas_;  // labels of the windows still open
  bool construida_ = false;
  bool tareas_terminadas_ = true;
  mutable std::mutex codigo_mutex_;
  std::optional<int> codigo_;
  // Lets closures queued from other threads tell that the application is gone.
  std::shared_ptr<Motor*> vivo_;
};

}  // namespace marco
