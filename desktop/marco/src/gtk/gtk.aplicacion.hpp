// The GTK application: windows, web context and event loop. Internal to the backend.
// Everything here runs on the main thread unless a member says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gtk.glib.hpp"
#include "marco/motor.hpp"
#include "navegacion.hpp"

namespace marco::gtk {

// The URI scheme of the application's own content; documents live at zavel://localhost/.
inline constexpr const char* kEsquema = "zavel";
inline constexpr const char* kOrigenPropio = "zavel://localhost";

// Drag state of one window between entering and dropping.
struct Arrastre {
  GdkDragContext* contexto = nullptr;  // the drag the paths belong to (not owned)
  std::vector<std::string> rutas;
  bool anunciado = false;      // listeners got the enter event
  guint salida_pendiente = 0;  // idle source delivering a deferred leave
};

struct VentanaGtk {
  std::string etiqueta;
  GtkWindow* ventana = nullptr;    // owned by GTK (toplevel)
  WebKitWebView* vista = nullptr;  // child of ventana
  // One per view: a page call's signal does not say which view sent it.
  ObjetoG<WebKitUserContentManager> contenido;
  Arrastre arrastre;
};

// The GTK backend's part of the application: the hooks of the engine, on GTK and WebKitGTK.
class AplicacionGtk final : public Motor {
 public:
  // `servidor_de_desarrollo`: see OpcionesGtk.
  AplicacionGtk(Constructor constructor, DescripcionDeAplicacion descripcion, bool automatizacion,
                std::optional<std::string> servidor_de_desarrollo = std::nullopt);
  ~AplicacionGtk() override;

  // Aplicacion
  void poner_tema(std::string_view ventana, Tema tema) override;

  VentanaGtk* ventana(std::string_view etiqueta);
  VentanaGtk* ventana_de_vista(WebKitWebView* vista);
  // Whether the view shows an HTML document of the application's own content.
  static bool muestra_contenido_propio(WebKitWebView* vista);
  // Answers WebDriver's request for a view with the window "main"'s view.
  WebKitWebView* vista_para_automatizacion();
  void ventana_cerrada(VentanaGtk* v);

 private:
  // Motor
  zavel::Resultado<void> abrir() override;
  std::string origen_propio() const override { return kOrigenPropio; }
  zavel::Resultado<void> preparar_motor() override;
  zavel::Resultado<void> crear_ventana(const AjustesDeVentana& ajustes) override;
  void correr_bucle() override;
  void terminar_bucle() override;
  void girar_bucle() override;
  void en_hilo_principal(std::function<void()> f) override;
  bool muestra_contenido_propio(std::string_view ventana) override;
  void ejecutar_script(std::string_view ventana, const std::string& js) override;
  std::optional<std::string> titulo(std::string_view ventana) override;
  bool alternar_herramientas(std::string_view ventana) override;
  std::string version_del_motor() override;

  bool automatizacion_;
  bool herramientas_ = false;
  ObjetoG<WebKitWebContext> contexto_web_;
  std::vector<std::unique_ptr<VentanaGtk>> ventanas_;
  GMainLoop* bucle_ = nullptr;  // owned
  bool cerrando_ = false;       // the destructor is taking the windows down
};

// Debug builds check that a main-thread-only call is made on the main thread.
void afirmar_hilo_principal();
// Whether the caller runs on the main thread. Any thread.
bool en_el_hilo_principal();

// Wiring done in their own files.
void conectar_esquema(AplicacionGtk& app, WebKitWebContext* contexto);
// Installs the page scripts (the core one with this run's key) and the call handler.
void conectar_puente(AplicacionGtk& app, VentanaGtk& v);
void conectar_arrastre(AplicacionGtk& app, VentanaGtk& v);
void conectar_automatizacion(AplicacionGtk& app, WebKitWebContext* contexto);
// Refuses own documents as subframes and forgets a window's listeners when its page changes.
void conectar_politicas(AplicacionGtk& app, VentanaGtk& v);
// Keeps the window on the application's own origins (the rest to the system browser).
void conectar_navegacion(AplicacionGtk& app, VentanaGtk& v);
// While the development server does not answer, a local page says so and the load is retried.
void conectar_espera_del_servidor(AplicacionGtk& app, VentanaGtk& v);
// The origins of the application the view belongs to; null for a view of no application.
const OrigenesDeLaVentana* origenes_de_la_vista(WebKitWebView* vista);
// The view of a closed window belongs to no application any more: whatever still holds it (a
// call's late parts) finds it shows nothing of the application, and sends nothing to its page,
// which the engine has closed.
void desconectar_navegacion(WebKitWebView* vista);

}  // namespace marco::gtk
