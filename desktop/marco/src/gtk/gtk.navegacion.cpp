// The window shows only the application: navigations of its page to other web addresses go to
// the system browser, new windows are never opened, and every other scheme is refused.
#include "gtk.aplicacion.hpp"
#include "navegacion.hpp"
#include "plataforma/abrir_con_el_sistema.hpp"

namespace marco::gtk {

namespace {

constexpr const char* kClaveDeOrigenes = "marco-origenes";

gboolean al_decidir(WebKitWebView* vista, WebKitPolicyDecision* decision,
                    WebKitPolicyDecisionType tipo, gpointer) {
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  const auto* origenes = origenes_de_la_vista(vista);
  WebKitNavigationAction* accion = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
  const auto destino =
      origenes
          ? decidir_navegacion(uri ? uri : "",
                               tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, *origenes)
          : Navegacion::rechazar;
  if (destino == Navegacion::permitir) return FALSE;
  if (destino == Navegacion::al_navegador) {
    // Same opener as the sign-in: one argument, no shell, not waited for.
    if (auto r = plataforma::abrir_con_el_sistema(uri); !r) {
      g_message("no se pudo abrir %s en el navegador del sistema: %s", uri, r.error().c_str());
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Frames may load the outside origins the policy grants them, but the window itself never
// leaves the application: a main-frame load elsewhere is stopped before it commits. Only the
// main frame's loads are reported here.
void al_cambiar_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer) {
  if (evento != WEBKIT_LOAD_STARTED && evento != WEBKIT_LOAD_REDIRECTED) return;
  const auto* origenes = origenes_de_la_vista(vista);
  const gchar* uri = webkit_web_view_get_uri(vista);
  if (!origenes || !uri || !es_de(uri, origenes->propios)) webkit_web_view_stop_loading(vista);
}

}  // namespace

void conectar_navegacion(AplicacionGtk& app, VentanaGtk& v) {
  // The application outlives its views.
  g_object_set_data(G_OBJECT(v.vista), kClaveDeOrigenes,
                    const_cast<OrigenesDeLaVentana*>(&app.origenes()));
  g_signal_connect(v.vista, "decide-policy", G_CALLBACK(al_decidir), nullptr);
  g_signal_connect(v.vista, "load-changed", G_CALLBACK(al_cambiar_carga), nullptr);
}

const OrigenesDeLaVentana* origenes_de_la_vista(WebKitWebView* vista) {
  return static_cast<const OrigenesDeLaVentana*>(
      g_object_get_data(G_OBJECT(vista), kClaveDeOrigenes));
}

}  // namespace marco::gtk
