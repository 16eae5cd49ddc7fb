// The GTK application: windows, web context, bridge and event loop. Internal to the backend.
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

#include "marco/aplicacion.hpp"
#include "marco/constructor.hpp"
#include "marco/contexto.hpp"
#include "navegacion.hpp"
#include "puente.hpp"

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
  WebKitUserContentManager* contenido = nullptr;  // owned
  Arrastre arrastre;
};

class AplicacionGtk final : public Aplicacion,
                            public AplicacionConstruida,
                            public VentanasDelPuente {
 public:
  // `servidor_de_desarrollo`: see OpcionesGtk.
  AplicacionGtk(Constructor constructor, Contexto contexto, bool automatizacion,
                std::optional<std::string> servidor_de_desarrollo = std::nullopt);
  ~AplicacionGtk() override;

  // Creates the web context, the windows and their views. Fails with a description.
  zavel::Resultado<void> construir();

  // Aplicacion
  void emitir(std::string_view evento, std::string payload_json) override;  // any thread
  Dialogos& dialogos() override;
  void poner_tema(std::string_view ventana, Tema tema) override;
  void salir(int codigo) override;  // any thread

  // AplicacionConstruida
  int ejecutar() override;
  bool se_puede_destruir() const override { return tareas_terminadas_; }

  // VentanasDelPuente
  std::optional<std::string> titulo(std::string_view ventana) override;
  bool alternar_herramientas(std::string_view ventana) override;
  void enviar_evento(std::string_view ventana, std::string_view evento,
                     const std::string& payload_json) override;
  std::string version_del_motor() override;

  VentanaGtk* ventana(std::string_view etiqueta);
  VentanaGtk* ventana_de_vista(WebKitWebView* vista);
  const Contexto& contexto() const { return contexto_; }
  // Where the windows' pages may go; fixed once the application is built.
  const OrigenesDeLaVentana& origenes() const { return origenes_; }
  // The development server the window "main" loads from; empty when it loads the embedded files.
  const std::string& servidor_de_desarrollo() const { return servidor_de_desarrollo_; }
  Puente& puente() { return *puente_; }
  // Window listeners, in the order they were added.
  void avisar(VentanaGtk& v, const EventoDeVentana& evento);
  // Whether the view shows an HTML document of the application's own content.
  static bool muestra_contenido_propio(WebKitWebView* vista);
  // Answers WebDriver's request for a view with the window "main"'s view.
  WebKitWebView* vista_para_automatizacion();
  void ventana_cerrada(VentanaGtk* v);

 private:
  zavel::Resultado<void> crear_contexto_web();
  zavel::Resultado<void> crear_ventana(const AjustesDeVentana& ajustes);

  Constructor constructor_;
  Contexto contexto_;
  OrigenesDeLaVentana origenes_;
  std::optional<std::string> servidor_pedido_;
  std::string servidor_de_desarrollo_;
  bool automatizacion_;
  bool herramientas_ = false;
  std::vector<std::unique_ptr<ServicioNativo>> servicios_;
  std::vector<OyenteDeVentana> oyentes_;
  std::unique_ptr<Puente> puente_;
  WebKitWebContext* contexto_web_ = nullptr;  // owned
  std::vector<std::unique_ptr<VentanaGtk>> ventanas_;
  GMainLoop* bucle_ = nullptr;  // owned
  std::optional<int> codigo_;
  bool cerrando_ = false;  // the destructor is taking the windows down
  bool tareas_terminadas_ = true;
  // Lets closures queued from other threads tell that the application is gone.
  std::shared_ptr<AplicacionGtk*> vivo_;
};

// Debug builds check that a main-thread-only call is made on the main thread.
void afirmar_hilo_principal();
// Whether the caller runs on the main thread. Any thread.
bool en_el_hilo_principal();

// Wiring done in their own files.
void conectar_esquema(AplicacionGtk& app, WebKitWebContext* contexto);
// Installs the page scripts (the core one with this run's key) and the call handler.
void conectar_puente(AplicacionGtk& app, VentanaGtk& v, const std::string& llave_hex);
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

}  // namespace marco::gtk
