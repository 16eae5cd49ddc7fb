#include "gtk.aplicacion.hpp"

#include <atomic>
#include <cassert>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "gtk.dialogos.hpp"
#include "gtk.enlace.hpp"
#include "gtk.extension.hpp"
#include "gtk.servicios.hpp"
#include "marco/actualizacion/servicio.hpp"
#include "marco/backend_gtk.hpp"
#include "marco/dialogos.hpp"
#include "marco/runtime.hpp"
#include "marco/scripts_de_pagina.hpp"
#include "marco/servicios.hpp"

namespace marco::gtk {

namespace {

// Work posted from other threads waits here; one idle source drains it all, so a burst of
// replies costs one main-loop wake-up rather than one each.
std::mutex cola_mutex;
std::vector<std::function<void()>> cola;
bool drenado_pendiente = false;

gboolean drenar(gpointer) {
  std::vector<std::function<void()>> lote;
  {
    std::lock_guard b(cola_mutex);
    lote.swap(cola);
    drenado_pendiente = false;
  }
  for (auto& f : lote) f();
  return G_SOURCE_REMOVE;
}

std::string carpeta_de(const gchar* base, const std::string& identificador) {
  gchar* ruta = g_build_filename(base, identificador.c_str(), nullptr);
  std::string r(ruta);
  g_free(ruta);
  return r;
}

// Set once when the application is built; read from any thread.
std::atomic<std::thread::id> hilo_principal;

}  // namespace

void afirmar_hilo_principal() { assert(std::this_thread::get_id() == hilo_principal); }

void en_hilo_principal(std::function<void()> f) {
  bool programar = false;
  {
    std::lock_guard b(cola_mutex);
    cola.push_back(std::move(f));
    programar = !std::exchange(drenado_pendiente, true);
  }
  if (programar) g_idle_add_full(G_PRIORITY_DEFAULT, drenar, nullptr, nullptr);
}

bool en_el_hilo_principal() { return std::this_thread::get_id() == hilo_principal; }

GtkWindow* ventana_nativa(Aplicacion& app, std::string_view etiqueta) {
  afirmar_hilo_principal();
  auto* gtk = dynamic_cast<AplicacionGtk*>(&app);
  if (!gtk) return nullptr;
  auto* v = gtk->ventana(etiqueta);
  return v ? v->ventana : nullptr;
}

AplicacionGtk::AplicacionGtk(Constructor constructor, Contexto contexto, bool automatizacion,
                             std::optional<std::string> servidor_de_desarrollo)
    : constructor_(std::move(constructor)),
      contexto_(std::move(contexto)),
      servidor_pedido_(std::move(servidor_de_desarrollo)),
      automatizacion_(automatizacion),
      vivo_(std::make_shared<AplicacionGtk*>(this)) {}

AplicacionGtk::~AplicacionGtk() {
  *vivo_ = nullptr;
  cerrando_ = true;
  for (auto& v : ventanas_) {
    if (v->arrastre.salida_pendiente) g_source_remove(v->arrastre.salida_pendiente);
    if (v->ventana) {
      gtk_widget_destroy(GTK_WIDGET(v->ventana));
    }
    if (v->contenido) g_object_unref(v->contenido);
  }
  if (contexto_web_) g_object_unref(contexto_web_);
  if (bucle_) g_main_loop_unref(bucle_);
}

zavel::Resultado<void> AplicacionGtk::construir() {
  hilo_principal = std::this_thread::get_id();
  if (!gtk_init_check(nullptr, nullptr)) return zavel::fallo("no se pudo abrir la pantalla (GTK)");
  servicios_ = std::move(constructor_.servicios());
  // Each service takes its part of the configuration before any call can arrive.
  for (auto& s : servicios_) s->preparar(contexto_);
  oyentes_ = constructor_.oyentes();
  constructor_.poner_estado_en(estado());
  std::vector<ServicioNativo*> servicios;
  for (auto& s : servicios_) servicios.push_back(s.get());
  origenes_.propios = {kOrigenPropio};
  if (servidor_pedido_) {
    // The development server takes the place of the embedded files, the bridge included.
    servidor_de_desarrollo_ = servidor_pedido_->empty()
                                  ? contexto_.configuracion.servidor_de_desarrollo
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
  origenes_.en_marcos = origenes_de_marcos(contexto_.configuracion.politica_de_contenido);
  puente_ = std::make_unique<Puente>(constructor_.llave_hex(), contexto_, *this, *this,
                                     std::move(servicios), constructor_.manejador());
  if (auto r = crear_contexto_web(); !r) return r;
  if (contexto_.configuracion.ventanas.empty())
    return zavel::fallo("la configuración no tiene ventanas");
  for (const auto& ajustes : contexto_.configuracion.ventanas) {
    if (!ajustes.crear) continue;
    if (auto r = crear_ventana(ajustes); !r) return r;
  }
  bucle_ = g_main_loop_new(nullptr, FALSE);
  return {};
}

zavel::Resultado<void> AplicacionGtk::crear_contexto_web() {
  const std::string& id = contexto_.configuracion.identificador.empty()
                              ? contexto_.paquete.nombre_del_paquete
                              : contexto_.configuracion.identificador;
  const std::string datos = carpeta_de(g_get_user_data_dir(), id);
  const std::string cache = carpeta_de(g_get_user_cache_dir(), id);
  // Incognito keeps everything in memory; otherwise the page's stored data survives restarts.
  bool efimero =
      !contexto_.configuracion.ventanas.empty() && contexto_.configuracion.ventanas[0].incognito;
  WebKitWebsiteDataManager* gestor =
      efimero ? webkit_website_data_manager_new_ephemeral()
              : webkit_website_data_manager_new("base-data-directory", datos.c_str(),
                                                "base-cache-directory", cache.c_str(), nullptr);
  contexto_web_ = webkit_web_context_new_with_website_data_manager(gestor);
  g_object_unref(gestor);
  conectar_esquema(*this, contexto_web_);
  cargar_extension(contexto_web_);
  WebKitSecurityManager* seguridad = webkit_web_context_get_security_manager(contexto_web_);
  webkit_security_manager_register_uri_scheme_as_secure(seguridad, kEsquema);
  if (automatizacion_) {
    webkit_web_context_set_automation_allowed(contexto_web_, TRUE);
    conectar_automatizacion(*this, contexto_web_);
  }
  return {};
}

VentanaGtk* AplicacionGtk::ventana(std::string_view etiqueta) {
  for (auto& v : ventanas_) {
    if (v->etiqueta == etiqueta && v->ventana) return v.get();
  }
  return nullptr;
}

VentanaGtk* AplicacionGtk::ventana_de_vista(WebKitWebView* vista) {
  for (auto& v : ventanas_) {
    if (v->vista == vista) return v.get();
  }
  return nullptr;
}

WebKitWebView* AplicacionGtk::vista_para_automatizacion() {
  auto* v = ventana("main");
  if (!v && !ventanas_.empty()) v = ventanas_.front().get();
  return v ? v->vista : nullptr;
}

void AplicacionGtk::ventana_cerrada(VentanaGtk* v) {
  if (cerrando_) return;
  puente_->olvidar_oyentes(v->etiqueta);
  v->ventana = nullptr;
  v->vista = nullptr;
  for (auto& otra : ventanas_) {
    if (otra->ventana) return;
  }
  // The last window is gone: the loop ends with 0 unless an exit code was asked for.
  if (bucle_) g_main_loop_quit(bucle_);
}

void AplicacionGtk::avisar(VentanaGtk& v, const EventoDeVentana& evento) {
  for (auto& oyente : oyentes_) oyente(*this, v.etiqueta, evento);
}

bool AplicacionGtk::muestra_contenido_propio(WebKitWebView* vista) {
  const gchar* uri = webkit_web_view_get_uri(vista);
  const auto* origenes = origenes_de_la_vista(vista);
  if (!uri || !origenes || !es_de(uri, origenes->propios)) return false;
  // A script, an image or an SVG file shown as the page is no document of the application.
  WebKitWebResource* principal = webkit_web_view_get_main_resource(vista);
  WebKitURIResponse* respuesta = principal ? webkit_web_resource_get_response(principal) : nullptr;
  const gchar* tipo = respuesta ? webkit_uri_response_get_mime_type(respuesta) : nullptr;
  return tipo && g_str_equal(tipo, "text/html");
}

void AplicacionGtk::emitir(std::string_view evento, std::string payload_json) {
  en_hilo_principal(
      [vivo = vivo_, evento = std::string(evento), payload = std::move(payload_json)] {
        AplicacionGtk* app = *vivo;
        if (!app) return;
        for (auto& v : app->ventanas_) {
          if (v->ventana && app->puente_->escucha(v->etiqueta, evento))
            app->enviar_evento(v->etiqueta, evento, payload);
        }
      });
}

void AplicacionGtk::enviar_evento(std::string_view etiqueta, std::string_view evento,
                                  const std::string& payload) {
  afirmar_hilo_principal();
  VentanaGtk* v = ventana(etiqueta);
  // Events carry the application's data: never into a document of other content.
  if (!v || !muestra_contenido_propio(v->vista)) return;
  std::string js = "window.__MARCO__&&window.__MARCO__.__recibir(" + como_cadena_json(evento) +
                   "," + como_cadena_json(payload) + ")";
  webkit_web_view_evaluate_javascript(v->vista, js.data(), static_cast<gssize>(js.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

Dialogos& AplicacionGtk::dialogos() {
  for (auto& s : servicios_) {
    if (s->nombre() == "dialog") {
      if (auto* d = dynamic_cast<Dialogos*>(s.get())) return *d;
    }
  }
  throw std::logic_error("no native dialog service was registered");
}

void AplicacionGtk::poner_tema(std::string_view, Tema tema) {
  afirmar_hilo_principal();
  // GTK 3 has no per-window theme: the preference applies to every window of the application.
  GtkSettings* ajustes = gtk_settings_get_default();
  if (!ajustes) return;
  if (tema == Tema::sistema) {
    gtk_settings_reset_property(ajustes, "gtk-application-prefer-dark-theme");
  } else {
    g_object_set(ajustes, "gtk-application-prefer-dark-theme", tema == Tema::oscuro ? TRUE : FALSE,
                 nullptr);
  }
}

void AplicacionGtk::salir(int codigo) {
  en_hilo_principal([vivo = vivo_, codigo] {
    AplicacionGtk* app = *vivo;
    if (!app) return;
    if (!app->codigo_) app->codigo_ = codigo;
    if (app->bucle_) g_main_loop_quit(app->bucle_);
  });
}

int AplicacionGtk::ejecutar() {
  afirmar_hilo_principal();
  if (!bucle_) return 101;
  if (!codigo_) g_main_loop_run(bucle_);
  // The loop has ended. Before anything is destroyed, the running tasks end: open pickers
  // close, long blocking work stops early, the rest finishes. The main context keeps turning
  // meanwhile, since dialogs close and replies go out on it; calls that still arrive are
  // refused.
  tareas_terminadas_ = Runtime::global().terminar_tareas(kPlazoDeCierre, [] {
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  return codigo_.value_or(0);
}

std::optional<std::string> AplicacionGtk::titulo(std::string_view etiqueta) {
  afirmar_hilo_principal();
  VentanaGtk* v = ventana(etiqueta);
  if (!v) return std::nullopt;
  const gchar* t = gtk_window_get_title(v->ventana);
  return std::string(t ? t : "");
}

bool AplicacionGtk::alternar_herramientas(std::string_view etiqueta) {
  VentanaGtk* v = ventana(etiqueta);
  if (!v || !herramientas_) return false;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(v->vista);
  if (webkit_web_inspector_get_web_view(inspector)) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  return true;
}

std::string AplicacionGtk::version_del_motor() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace marco::gtk

namespace marco {

Backend backend_gtk(OpcionesGtk opciones) {
  Backend b;
  // Each factory gives way to the real service as it lands.
  b.dialogos = [] { return gtk::crear_servicio_de_dialogos(); };
  b.actualizador = [] { return crear_servicio_de_actualizacion(); };
  b.proceso = [] { return crear_servicio_de_proceso(); };
  b.construir = [opciones](
                    Constructor constructor,
                    Contexto contexto) -> zavel::Resultado<std::unique_ptr<AplicacionConstruida>> {
    auto app = std::make_unique<gtk::AplicacionGtk>(std::move(constructor), std::move(contexto),
                                                    opciones.automatizacion,
                                                    opciones.servidor_de_desarrollo);
    if (auto r = app->construir(); !r) return std::move(r).como_error();
    return std::unique_ptr<AplicacionConstruida>(std::move(app));
  };
  return b;
}

}  // namespace marco
