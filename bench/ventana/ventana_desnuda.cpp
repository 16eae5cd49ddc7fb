// The anchor of the window benchmarks: a bare GTK window holding a WebKit view, serving the
// same page files from disk on a scheme of its own, with a script message handler that echoes
// what it receives. No framework, no policy, no key, no dispatcher.
//   ventana_desnuda WWW_FOLDER [--automatizacion] [--extension=FOLDER] [--respuesta=TEXT]
// For attributing the program's extra cost, not for the anchor itself: --extension loads the web
// process extensions of that folder (the program's), --respuesta answers every call with that
// text (the program's reply) instead of what came.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

const char* carpeta = nullptr;
WebKitWebView* vista = nullptr;
const char* respuesta_fija = nullptr;

const char* tipo(const std::string& ruta) {
  auto termina = [&](const char* e) { return ruta.size() >= std::strlen(e) && ruta.ends_with(e); };
  if (termina(".html")) return "text/html";
  if (termina(".js")) return "text/javascript";
  if (termina(".css")) return "text/css";
  return "application/octet-stream";
}

void al_pedir(WebKitURISchemeRequest* pedido, gpointer) {
  std::string ruta = webkit_uri_scheme_request_get_path(pedido);
  if (ruta == "/") ruta = "/index.html";
  gchar* archivo = g_build_filename(carpeta, ruta.c_str(), nullptr);
  gchar* datos = nullptr;
  gsize largo = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(archivo, &datos, &largo, &error)) {
    webkit_uri_scheme_request_finish_error(pedido, error);
    g_error_free(error);
  } else {
    GInputStream* flujo =
        g_memory_input_stream_new_from_data(datos, static_cast<gssize>(largo), g_free);
    webkit_uri_scheme_request_finish(pedido, flujo, static_cast<gint64>(largo), tipo(ruta));
    g_object_unref(flujo);
  }
  g_free(archivo);
}

gboolean al_recibir(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* respuesta,
                    gpointer) {
  if (!respuesta_fija) {
    webkit_script_message_reply_return_value(respuesta, valor);
    return TRUE;
  }
  // The message is read as the program reads it, once.
  g_free(jsc_value_to_string(valor));
  JSCValue* texto = jsc_value_new_string(jsc_value_get_context(valor), respuesta_fija);
  webkit_script_message_reply_return_value(respuesta, texto);
  g_object_unref(texto);
  return TRUE;
}

// The value of `--name=value` among the arguments, or null.
const char* opcion(int argc, char** argv, const char* nombre) {
  const std::size_t n = std::strlen(nombre);
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], nombre, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
  }
  return nullptr;
}

WebKitWebView* al_pedir_vista(WebKitAutomationSession*, gpointer) { return vista; }

void al_empezar(WebKitWebContext*, WebKitAutomationSession* sesion, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Desnuda");
  webkit_automation_session_set_application_info(sesion, info);
  webkit_application_info_unref(info);
  g_signal_connect(sesion, "create-web-view", G_CALLBACK(al_pedir_vista), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  carpeta = argv[1];
  bool automatizacion = false;
  for (int i = 2; i < argc; ++i) automatizacion |= std::strcmp(argv[i], "--automatizacion") == 0;
  respuesta_fija = opcion(argc, argv, "--respuesta");
  gtk_init(nullptr, nullptr);
  WebKitWebContext* contexto = webkit_web_context_new();
  if (const char* extension = opcion(argc, argv, "--extension"))
    webkit_web_context_set_web_extensions_directory(contexto, extension);
  webkit_web_context_register_uri_scheme(contexto, "desnuda", al_pedir, nullptr, nullptr);
  if (automatizacion) {
    webkit_web_context_set_automation_allowed(contexto, TRUE);
    g_signal_connect(contexto, "automation-started", G_CALLBACK(al_empezar), nullptr);
  }
  WebKitUserContentManager* contenido = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(contenido, "eco", nullptr);
  g_signal_connect(contenido, "script-message-with-reply-received::eco", G_CALLBACK(al_recibir),
                   nullptr);
  vista = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto, "user-content-manager", contenido,
                   "is-controlled-by-automation", automatizacion ? TRUE : FALSE, nullptr));
  GtkWidget* ventana = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(ventana), 1360, 900);
  gtk_window_set_title(GTK_WINDOW(ventana), "Desnuda");
  gtk_container_add(GTK_CONTAINER(ventana), GTK_WIDGET(vista));
  g_signal_connect(ventana, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(
      vista, "close",
      G_CALLBACK(+[](WebKitWebView*, gpointer v) { gtk_widget_destroy(GTK_WIDGET(v)); }), ventana);
  webkit_web_view_load_uri(vista, "desnuda://localhost/index.html");
  gtk_widget_show_all(ventana);
  gtk_main();
  return 0;
}
