/*
 * Motor builds the application's windows and carries page calls and events between them and the
 * bridge. construir has to run first: it opens the backend, takes the services and listeners from
 * the constructor, fixes the page's own origins (the embedded origin or a loopback development
 * server), creates the Puente with the Ventanas adapter, and opens the windows marked for
 * creation. ejecutar returns 101 until construir has succeeded. Work that emitir and salir post to
 * the main thread captures the shared vivo_ cell, which the destructor clears, so a task that runs
 * after destruction does nothing. The exit code is kept under codigo_mutex_, and only the first
 * one asked for is kept.
 */
#include "marco/motor.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "marco/dialogos.hpp"
#include "marco/runtime.hpp"
#include "marco/scripts_de_pagina.hpp"
#include "navegacion.hpp"
#include "puente.hpp"

namespace marco {

// What the bridge's own operations ask of the windows, answered by the backend's hooks.
struct Motor::Ventanas final : VentanasDelPuente {
  // The adapter only forwards to the Motor it references; construir creates it and keeps it in
  // ventanas_del_puente_ before the Puente is given it.
  explicit Ventanas(Motor& m) : motor(m) {}
  std::optional<std::string> titulo(std::string_view v) override { return motor.titulo(v); }
  bool alternar_herramientas(std::string_view v) override { return motor.alternar_herramientas(v); }
  void enviar_evento(std::string_view v, std::string_view e, const std::string& p) override {
    motor.enviar_evento(v, e, p);
  }
  std::string version_del_motor() override { return motor.version_del_motor(); }
  Motor& motor;
};

// vivo_ is a shared cell holding this Motor; posted tasks copy the shared_ptr, never the Motor,
// and check the cell before touching it.
Motor::Motor(Constructor constructor, DescripcionDeAplicacion descripcion,
             std::optional<std::string> servidor_de_desarrollo)
    : constructor_(std::move(constructor)),
      descripcion_(std::move(descripcion)),
      servidor_pedido_(std::move(servidor_de_desarrollo)),
      vivo_(std::make_shared<Motor*>(this)) {}

// Clearing the cell makes any main-thread task still queued by emitir or salir find null and
// return.
Motor::~Motor() { *vivo_ = nullptr; }

zavel::Resultado<void> Motor::construir() {
  if (auto r = abrir(); !r) return r;
  servicios_ = std::move(constructor_.servicios());
  // Each service takes its part of the configuration before any call can arrive.
  for (auto& s : servicios_) s->preparar(descripcion_);
  oyentes_ = constructor_.oyentes();
  constructor_.poner_estado_en(estado());
  std::vector<ServicioNativo*> servicios;
  for (auto& s : servicios_) servicios.push_back(s.get());
  // The own origin defaults to the embedded one and is replaced below in a development run.
  origenes_.propios = {origen_propio()};
  if (servidor_pedido_) {
    // The development server takes the place of the embedded files, the bridge included.
    servidor_de_desarrollo_ = servidor_pedido_->empty()
                                  ? descripcion_.configuracion.servidor_de_desarrollo
                                  : *servidor_pedido_;
    auto origen = origen_de_desarrollo(servidor_de_desarrollo_);
    if (origen.empty()) {
      return zavel::fallo(
          "el servidor de desarrollo ha de ser una dirección http del propio equipo "
          "(localhost, 127.0.0.1 o [::1]): " +
          servidor_de_desarrollo_);
    }
    origenes_.propios = {std::move(origen)};
  }
  // Outside origins from the policy's frame-src are kept so that frame navigations to them can
  // stay in the window.
  origenes_.en_marcos = origenes_de_marcos(descripcion_.configuracion.politica_de_contenido);
  ventanas_del_puente_ = std::make_unique<Ventanas>(*this);
  puente_ =
      std::make_unique<Puente>(constructor_.llave_hex(), descripcion_, *this, *ventanas_del_puente_,
                               std::move(servicios), constructor_.manejador());
  if (auto r = preparar_motor(); !r) return r;
  // This check runs only after the engine is prepared, and it fails on an empty list even when
  // every window would be skipped.
  if (descripcion_.configuracion.ventanas.empty())
    return zavel::fallo("la configuración no tiene ventanas");
  for (const auto& ajustes : descripcion_.configuracion.ventanas) {
    // Windows not marked for creation never enter abiertas_, so emitir skips them and they do not
    // count toward the last-window check in ventana_cerrada.
    if (!ajustes.crear) continue;
    if (auto r = crear_ventana(ajustes); !r) return r;
    abiertas_.push_back(ajustes.etiqueta);
  }
  // Set only when every step above succeeded; any early return leaves it false, and ejecutar then
  // returns 101.
  construida_ = true;
  return {};
}

void Motor::cambiar_manejador(ManejadorDeLlamadas manejador) {
  puente_->cambiar_manejador(std::move(manejador));
}

std::vector<std::string> Motor::scripts_de_pagina() const {
  nlohmann::json origenes = nlohmann::json::array();
  for (const auto& origen : origenes_.propios) origenes.push_back(origen);
  std::vector<std::string> fuentes;
  for (const auto& script : descripcion_.scripts_de_pagina) {
    std::string fuente(script);
    if (fuentes.empty()) {
      auto pos = fuente.find(kMarcaDeLlave);
      if (pos != std::string::npos)
        fuente.replace(pos, kMarcaDeLlave.size(), constructor_.llave_hex());
      pos = fuente.find(kMarcaDeOrigenes);
      if (pos != std::string::npos) fuente.replace(pos, kMarcaDeOrigenes.size(), origenes.dump());
    }
    fuentes.push_back(std::move(fuente));
  }
  return fuentes;
}

std::string Motor::direccion_de(const AjustesDeVentana& ajustes) const {
  std::string url = ajustes.url;
  if (url.find("://") != std::string::npos) return url;
  // Embedded, or on the development server in a development run.
  std::string base = servidor_de_desarrollo_.empty() ? origen_propio() : servidor_de_desarrollo_;
  if (base.ends_with("/")) base.pop_back();
  return base + (url.starts_with("/") ? "" : "/") + url;
}

// Whether the window shows its own content is worked out at call time and handed to the bridge
// with the call.
void Motor::atender(MensajeDePagina mensaje, Respuesta respuesta, std::string_view ventana) {
  const bool propio = muestra_contenido_propio(ventana);
  puente_->atender(std::move(mensaje), std::move(respuesta), ventana, propio);
}

void Motor::olvidar_oyentes(std::string_view ventana) { puente_->olvidar_oyentes(ventana); }

void Motor::avisar(std::string_view ventana, const EventoDeVentana& evento) {
  for (auto& oyente : oyentes_) oyente(*this, ventana, evento);
}

// Native listeners always hear of the drop; the page gets the event only when it listens. The
// replace handler turns invalid UTF-8 in paths into replacement characters, so dump does not
// throw.
void Motor::soltar_archivos(std::string_view ventana, const EventoDeVentana& evento) {
  avisar(ventana, evento);
  if (!puente_->escucha(ventana, kEventoSoltar)) return;
  nlohmann::json carga = {{"paths", evento.rutas},
                          {"position", {{"x", evento.x}, {"y", evento.y}}}};
  enviar_evento(ventana, kEventoSoltar,
                carga.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Both the name and the payload are embedded as JSON strings, so the page receives the payload as
// text. The call does nothing when window.__MARCO__ is not defined.
void Motor::enviar_evento(std::string_view ventana, std::string_view evento,
                          const std::string& payload_json) {
  // Events carry the application's data: never into a document of other content.
  if (!muestra_contenido_propio(ventana)) return;
  ejecutar_script(ventana, "window.__MARCO__&&window.__MARCO__.__recibir(" +
                               como_cadena_json(evento) + "," + como_cadena_json(payload_json) +
                               ")");
}

// The name and payload are copied into the task, and abiertas_ is only read on the main thread.
void Motor::emitir(std::string_view evento, std::string payload_json) {
  en_hilo_principal(
      [vivo = vivo_, evento = std::string(evento), payload = std::move(payload_json)] {
        Motor* m = *vivo;
        if (!m) return;
        for (const auto& v : m->abiertas_) {
          if (m->puente_->escucha(v, evento)) m->enviar_evento(v, evento, payload);
        }
      });
}

// Returns the first service named "dialog" that is a Dialogos; it throws logic_error when there is
// none.
Dialogos& Motor::dialogos() {
  for (auto& s : servicios_) {
    if (s->nombre() == "dialog") {
      if (auto* d = dynamic_cast<Dialogos*>(s.get())) return *d;
    }
  }
  throw std::logic_error("no native dialog service was registered");
}

void Motor::ventana_cerrada(std::string_view ventana) {
  olvidar_oyentes(ventana);
  std::erase(abiertas_, ventana);
  // The last window is gone: the loop ends with 0 unless an exit code was asked for.
  if (abiertas_.empty()) terminar_bucle();
}

// A second call keeps the first code but still ends the loop.
void Motor::salir(int codigo) {
  en_hilo_principal([vivo = vivo_, codigo] {
    Motor* m = *vivo;
    if (!m) return;
    {
      std::lock_guard b(m->codigo_mutex_);
      if (!m->codigo_) m->codigo_ = codigo;
    }
    m->terminar_bucle();
  });
}

// When an exit code is already set before the loop starts, the loop is not run at all, but the
// tasks are still ended.
int Motor::ejecutar() {
  if (!construida_) return 101;
  bool pedido = false;
  {
    std::lock_guard b(codigo_mutex_);
    pedido = codigo_.has_value();
  }
  if (!pedido) correr_bucle();
  // The loop has ended. Before anything is destroyed, the running tasks end: open pickers
  // close, long blocking work stops early, the rest finishes. The loop keeps turning meanwhile,
  // since dialogs close and replies go out on it; calls that still arrive are refused.
  tareas_terminadas_ = Runtime::global().terminar_tareas(kPlazoDeCierre, [this] { girar_bucle(); });
  std::lock_guard b(codigo_mutex_);
  return codigo_.value_or(0);
}

std::optional<int> Motor::codigo_pedido() const {
  std::lock_guard b(codigo_mutex_);
  return codigo_;
}

bool Motor::se_puede_destruir() const { return tareas_terminadas_; }

}  // namespace marco
