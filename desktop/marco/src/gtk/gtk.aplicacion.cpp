/*
 * GTK and WebKit backend. abrir records the calling thread as the main thread and opens GTK.
 * preparar_motor builds the single web context (its data manager, scheme, extension and optional
 * automation) and creates the main loop that correr_bucle runs. Work from other threads goes
 * through one shared queue that a single idle callback drains. Windows are looked up by label or
 * by web view, and a closed window keeps its entry with null pointers.
 */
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
#include "marco/actualizacion/servicio.hpp"
#include "marco/backend_gtk.hpp"
#include "marco/servicios.hpp"

namespace marco::gtk {

namespace {

// Work posted from other threads waits here; one idle source drains it all, so a burst of
// replies costs one main-loop wake-up rather than one each.
std::mutex cola_mutex;
// Invariant: drenado_pendiente is true exactly while an idle source is scheduled and has not yet
// swapped the queue out.
std::vector<std::function<void()>> cola;
bool drenado_pendiente = false;

// The batch runs outside the lock, so a function in it may post more work. That work lands in the
// fresh queue, and because the flag was cleared it schedules a new idle source. Returning
// G_SOURCE_REMOVE makes each source one-shot.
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

// Example: base "/home/u/.local/share" and "com.ej" give "/home/u/.local/share/com.ej".
std::string carpeta_de(const gchar* base, const std::string& identificador) {
  TextoG ruta(g_build_filename(base, identificador.c_str(), nullptr));
  return ruta.get();
}

// Set once when the application is built; read from any thread.
std::atomic<std::thread::id> hilo_principal;

}  // namespace

// This is a plain assert, compiled out under NDEBUG. Before abrir the stored id is the default
// one, so the check fails on every thread.
void afirmar_hilo_principal() { assert(std::this_thread::get_id() == hilo_principal); }

void en_hilo_principal(std::function<void()> f) {
  bool programar = false;
  {
    std::lock_guard b(cola_mutex);
    cola.push_back(std::move(f));
    // Only the first post after a drain schedules a source. For example, three posts before the
    // drain cause one g_idle_add.
    programar = !std::exchange(drenado_pendiente, true);
  }
  if (programar) g_idle_add_full(G_PRIORITY_DEFAULT, drenar, nullptr, nullptr);
}

bool en_el_hilo_principal() { return std::this_thread::get_id() == hilo_principal; }

// Returns null when the application is not the GTK one or no open window has that label.
GtkWindow* ventana_nativa(Aplicacion& app, std::string_view etiqueta) {
  afirmar_hilo_principal();
  auto* gtk = dynamic_cast<AplicacionGtk*>(&app);
  if (!gtk) return nullptr;
  auto* v = gtk->ventana(etiqueta);
  return v ? v->ventana : nullptr;
}

AplicacionGtk::AplicacionGtk(Constructor constructor, DescripcionDeAplicacion descripcion,
                             bool automatizacion, std::optional<std::string> servidor_de_desarrollo)
    : Motor(std::move(constructor), std::move(descripcion), std::move(servidor_de_desarrollo)),
      automatizacion_(automatizacion) {}

AplicacionGtk::~AplicacionGtk() {
  // Set first so that ventana_cerrada, if reached during these destroys, returns after
  // disconnecting instead of editing the list or notifying Motor while the list is torn down.
  // Pending drag sources are removed before their windows go. The web context and the loop are
  // released after all windows.
  cerrando_ = true;
  for (auto& v : ventanas_) {
    if (v->arrastre.salida_pendiente) g_source_remove(v->arrastre.salida_pendiente);
    if (v->ventana) gtk_widget_destroy(GTK_WIDGET(v->ventana));
  }
  ventanas_.clear();
  contexto_web_.reset();
  if (bucle_) g_main_loop_unref(bucle_);
}

zavel::Resultado<void> AplicacionGtk::abrir() {
  // Recorded before gtk_init_check, so the main-thread checks hold from here on, even when opening
  // the display fails.
  hilo_principal = std::this_thread::get_id();
  if (!gtk_init_check(nullptr, nullptr)) return zavel::fallo("no se pudo abrir la pantalla (GTK)");
  return {};
}

zavel::Resultado<void> AplicacionGtk::preparar_motor() {
  const auto& configuracion = descripcion().configuracion;
  const std::string& id = configuracion.identificador.empty()
                              ? descripcion().paquete.nombre_del_paquete
                              : configuracion.identificador;
  const std::string datos = carpeta_de(g_get_user_data_dir(), id);
  const std::string cache = carpeta_de(g_get_user_cache_dir(), id);
  // Incognito keeps everything in memory; otherwise the page's stored data survives restarts.
  bool efimero = !configuracion.ventanas.empty() && configuracion.ventanas[0].incognito;
  ObjetoG<WebKitWebsiteDataManager> gestor(
      efimero ? webkit_website_data_manager_new_ephemeral()
              : webkit_website_data_manager_new("base-data-directory", datos.c_str(),
                                                "base-cache-directory", cache.c_str(), nullptr));
  contexto_web_.reset(webkit_web_context_new_with_website_data_manager(gestor.get()));
  conectar_esquema(*this, contexto_web_.get());
  cargar_extension(contexto_web_.get());
  WebKitSecurityManager* seguridad = webkit_web_context_get_security_manager(contexto_web_.get());
  // Pages from the framework's scheme are treated as secure by WebKit, like https.
  webkit_security_manager_register_uri_scheme_as_secure(seguridad, kEsquema);
  if (automatizacion_) {
    webkit_web_context_set_automation_allowed(contexto_web_.get(), TRUE);
    conectar_automatizacion(*this, contexto_web_.get());
  }
  bucle_ = g_main_loop_new(nullptr, FALSE);
  return {};
}

VentanaGtk* AplicacionGtk::ventana(std::string_view etiqueta) {
  for (auto& v : ventanas_) {
    // Only open windows match. A closed window's entry stays in ventanas_ but is no longer found
    // here.
    if (v->etiqueta == etiqueta && v->ventana) return v.get();
  }
  return nullptr;
}

VentanaGtk* AplicacionGtk::ventana_de_vista(WebKitWebView* vista) {
  for (auto& v : ventanas_) {
    // Unlike ventana, this matches closed entries too, although their vista has already been
    // nulled.
    if (v->vista == vista) return v.get();
  }
  return nullptr;
}

WebKitWebView* AplicacionGtk::vista_para_automatizacion() {
  auto* v = ventana("main");
  // Falls back to the first entry even if it is closed, in which case the result is null.
  if (!v && !ventanas_.empty()) v = ventanas_.front().get();
  return v ? v->vista : nullptr;
}

void AplicacionGtk::ventana_cerrada(VentanaGtk* v) {
  if (v->vista) desconectar_navegacion(v->vista);
  // During destruction the entry is left untouched.
  if (cerrando_) return;
  v->ventana = nullptr;
  v->vista = nullptr;
  Motor::ventana_cerrada(v->etiqueta);
}

bool AplicacionGtk::muestra_contenido_propio(WebKitWebView* vista) {
  const gchar* uri = webkit_web_view_get_uri(vista);
  const auto* origenes = origenes_de_la_vista(vista);
  // Both checks are needed: the URI must be of the view's own origins and the main resource must
  // be HTML.
  if (!uri || !origenes || !es_de(uri, origenes->propios)) return false;
  // A script, an image or an SVG file shown as the page is no document of the application.
  WebKitWebResource* principal = webkit_web_view_get_main_resource(vista);
  WebKitURIResponse* respuesta = principal ? webkit_web_resource_get_response(principal) : nullptr;
  const gchar* tipo = respuesta ? webkit_uri_response_get_mime_type(respuesta) : nullptr;
  return tipo && g_str_equal(tipo, "text/html");
}

bool AplicacionGtk::muestra_contenido_propio(std::string_view etiqueta) {
  VentanaGtk* v = ventana(etiqueta);
  return v && muestra_contenido_propio(v->vista);
}

void AplicacionGtk::ejecutar_script(std::string_view etiqueta, const std::string& js) {
  afirmar_hilo_principal();
  if (VentanaGtk* v = ventana(etiqueta)) {
    // Fire and forget: no callback is given, so the result and any script error are dropped. An
    // unknown or closed label is ignored.
    webkit_web_view_evaluate_javascript(v->vista, js.data(), static_cast<gssize>(js.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void AplicacionGtk::en_hilo_principal(std::function<void()> f) {
  gtk::en_hilo_principal(std::move(f));
}

void AplicacionGtk::poner_tema(std::string_view, Tema tema) {
  afirmar_hilo_principal();
  // GTK 3 has no per-window theme: the preference applies to every window of the application.
  GtkSettings* ajustes = gtk_settings_get_default();
  if (!ajustes) return;
  if (tema == Tema::sistema) {
    // Resetting returns to GTK's default instead of forcing light.
    gtk_settings_reset_property(ajustes, "gtk-application-prefer-dark-theme");
  } else {
    g_object_set(ajustes, "gtk-application-prefer-dark-theme", tema == Tema::oscuro ? TRUE : FALSE,
                 nullptr);
  }
}

void AplicacionGtk::correr_bucle() {
  afirmar_hilo_principal();
  g_main_loop_run(bucle_);
}

void AplicacionGtk::terminar_bucle() {
  if (bucle_) g_main_loop_quit(bucle_);
}

void AplicacionGtk::girar_bucle() {
  // One non-blocking iteration. When nothing was dispatched it sleeps 2 ms, so a caller spinning
  // this in a loop does not hold a core busy.
  if (!g_main_context_iteration(nullptr, FALSE)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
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
  // Returns false when the window is missing or developer tools are off. The inspector is treated
  // as shown when it has its own web view.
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
  // opciones is copied into the lambda, so the factory outlives the call. A failed construir
  // returns its error and the application is destroyed.
  b.construir = [opciones](Constructor constructor, DescripcionDeAplicacion descripcion)
      -> zavel::Resultado<std::unique_ptr<AplicacionConstruida>> {
    auto app = std::make_unique<gtk::AplicacionGtk>(std::move(constructor), std::move(descripcion),
                                                    opciones.automatizacion,
                                                    opciones.servidor_de_desarrollo);
    if (auto r = app->construir(); !r) return std::move(r).como_error();
    return std::unique_ptr<AplicacionConstruida>(std::move(app));
  };
  return b;
}

}  // namespace marco
