// WebDriver sessions, accepted only when the program was started for automation. The session
// drives the window "main" itself, with its page scripts and policy.
#include "gtk.aplicacion.hpp"

namespace marco::gtk {

namespace {

WebKitWebView* al_pedir_vista(WebKitAutomationSession*, gpointer datos) {
  return static_cast<AplicacionGtk*>(datos)->vista_para_automatizacion();
}

void al_empezar(WebKitWebContext*, WebKitAutomationSession* sesion, gpointer datos) {
  auto* app = static_cast<AplicacionGtk*>(datos);
  // The name must match the session's browserName capability.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info,
                                   app->descripcion().configuracion.nombre_del_producto.c_str());
  webkit_automation_session_set_application_info(sesion, info);
  webkit_application_info_unref(info);
  g_signal_connect(sesion, "create-web-view", G_CALLBACK(al_pedir_vista), app);
}

}  // namespace

void conectar_automatizacion(AplicacionGtk& app, WebKitWebContext* contexto) {
  g_signal_connect(contexto, "automation-started", G_CALLBACK(al_empezar), &app);
}

}  // namespace marco::gtk
