// The window shows only the application: navigations of its page to other web addresses go to
// the system browser, new windows are never opened, and every other scheme is refused.
#include "gtk.aplicacion.hpp"
#include "navegacion.hpp"
#include "plataforma/abrir_con_el_sistema.hpp"

namespace marco::gtk {

namespace {

constexpr const char* kClaveDeOrigenes = "marco-origenes";

void al_navegador(const gchar* uri) {
  // Same opener as the sign-in: one argument, no shell, not waited for.
  if (auto r = plataforma::abrir_con_el_sistema(uri); !r) {
    g_message("no se pudo abrir %s en el navegador del sistema: %s", uri, r.error().c_str());
  }
}

bool la_pidio_el_usuario(WebKitNavigationAction* accion) {
  const auto tipo = webkit_navigation_action_get_navigation_type(accion);
  return webkit_navigation_action_is_user_gesture(accion) ||
         tipo == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
         tipo == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
}

gboolean al_decidir(WebKitWebView* vista, WebKitPolicyDecision* decision,
                    WebKitPolicyDecisionType tipo, gpointer) {
  const auto* origenes = origenes_de_la_vista(vista);
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // The one place that tells the window's own page from a frame: whatever gets here to
    // become the page and is not the application's goes to the system browser instead.
    auto* respuesta = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(respuesta)) return FALSE;
    const gchar* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(respuesta));
    if (origenes && uri && es_de(uri, origenes->propios)) return FALSE;
    if (origenes && uri && decidir_navegacion(uri, true, *origenes) == Navegacion::al_navegador)
      al_navegador(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* accion = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
  const bool ventana_nueva = tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  const auto destino = origenes ? decidir_navegacion(uri ? uri : "", ventana_nueva, *origenes)
                                : Navegacion::rechazar;
  if (destino == Navegacion::permitir) return FALSE;
  if (destino == Navegacion::al_navegador) {
    // The decision does not say which frame navigates: what the user asked for goes to the
    // browser now, without a request from the window; a script's navigation or a frame's
    // load goes on, and if it is the page's, its response is turned away above. Frames are
    // the policy's (frame-src) to allow or block.
    if (!ventana_nueva && !la_pidio_el_usuario(accion)) return FALSE;
    al_navegador(uri);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A page load elsewhere that fails must not put the engine's error page in the window.
gboolean al_fallar(WebKitWebView* vista, WebKitLoadEvent, gchar* uri, GError*, gpointer) {
  const auto* origenes = origenes_de_la_vista(vista);
  return origenes && uri && !es_de(uri, origenes->propios) ? TRUE : FALSE;
}

}  // namespace

void conectar_navegacion(AplicacionGtk& app, VentanaGtk& v) {
  // The application outlives its views.
  g_object_set_data(G_OBJECT(v.vista), kClaveDeOrigenes,
                    const_cast<OrigenesDeLaVentana*>(&app.origenes()));
  g_signal_connect(v.vista, "decide-policy", G_CALLBACK(al_decidir), nullptr);
  g_signal_connect(v.vista, "load-failed", G_CALLBACK(al_fallar), nullptr);
}

void desconectar_navegacion(WebKitWebView* vista) {
  g_object_set_data(G_OBJECT(vista), kClaveDeOrigenes, nullptr);
}

const OrigenesDeLaVentana* origenes_de_la_vista(WebKitWebView* vista) {
  return static_cast<const OrigenesDeLaVentana*>(
      g_object_get_data(G_OBJECT(vista), kClaveDeOrigenes));
}

}  // namespace marco::gtk
