// Loaded by WebKit into each web process: takes a large part of a reply as a descriptor of
// shared memory and hands its text to the core script of the application's document, so that
// the bytes cross from the shell by mapping rather than through the engine's message socket.
// Runs on the web process's main thread.
#include <gio/gunixfdlist.h>
#include <glib/gstdio.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

#include "../gtk.origen.hpp"

namespace {

using marco::gtk::origen_de;

constexpr const char* kMensaje = "marco:parte";

// Asked in a world of the extension's own, where no page script can have changed what
// `document.contentType` answers: a script, an image or an SVG file shown as the page is no
// document of the application.
bool es_html(WebKitFrame* marco) {
  static WebKitScriptWorld* mundo = webkit_script_world_new();
  JSCContext* contexto = webkit_frame_get_js_context_for_script_world(marco, mundo);
  JSCValue* v = jsc_context_evaluate(contexto, "document.contentType === 'text/html'", -1);
  const bool html = jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
  g_object_unref(v);
  g_object_unref(contexto);
  return html;
}

// Only the document the shell checked, still shown, with the core script's own object: a
// document of other content that took its place gets nothing, even one that made an object
// of the same name.
bool entregar(WebKitWebPage* pagina, const char* origen, double id, int fd) {
  // Marked deprecated for engines whose frames live in other processes; this one's do not.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* marco = webkit_web_page_get_main_frame(pagina);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!marco || origen_de(webkit_frame_get_uri(marco)) != origen || !es_html(marco)) return false;
  GMappedFile* mapa = g_mapped_file_new_from_fd(fd, FALSE, nullptr);
  if (!mapa) return false;
  gsize tam = g_mapped_file_get_length(mapa);
  const char* datos = g_mapped_file_get_contents(mapa);
  // The shell ends the text with a NUL of its own.
  if (tam > 0 && datos[tam - 1] == '\0') --tam;
  bool entregada = false;
  JSCContext* contexto = webkit_frame_get_js_context(marco);
  JSCValue* global = jsc_context_get_value(contexto, "__MARCO__");
  if (jsc_value_is_object(global)) {
    GBytes* bytes = g_bytes_new_static(datos, tam);
    JSCValue* texto = jsc_value_new_string_from_bytes(contexto, bytes);
    g_bytes_unref(bytes);
    JSCValue* r = jsc_value_object_invoke_method(global, "__parte", G_TYPE_DOUBLE, id,
                                                 JSC_TYPE_VALUE, texto, G_TYPE_NONE);
    entregada = r && jsc_value_is_boolean(r) && jsc_value_to_boolean(r);
    if (r) g_object_unref(r);
    g_object_unref(texto);
  }
  g_object_unref(global);
  g_object_unref(contexto);
  g_mapped_file_unref(mapa);
  return entregada;
}

gboolean al_recibir(WebKitWebPage* pagina, WebKitUserMessage* mensaje, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(mensaje), kMensaje) != 0) return FALSE;
  GVariant* p = webkit_user_message_get_parameters(mensaje);
  GUnixFDList* fds = webkit_user_message_get_fd_list(mensaje);
  bool entregada = false;
  if (p && fds && g_variant_is_of_type(p, G_VARIANT_TYPE("(sdh)"))) {
    const char* origen = nullptr;
    double id = 0;
    gint32 indice = -1;
    g_variant_get(p, "(&sdh)", &origen, &id, &indice);
    const int fd = g_unix_fd_list_get(fds, indice, nullptr);
    if (fd >= 0) {
      entregada = entregar(pagina, origen, id, fd);
      g_close(fd, nullptr);
    }
  }
  webkit_user_message_send_reply(
      mensaje, webkit_user_message_new(kMensaje, g_variant_new_boolean(entregada)));
  return TRUE;
}

void al_crear_pagina(WebKitWebExtension*, WebKitWebPage* pagina, gpointer) {
  g_signal_connect(pagina, "user-message-received", G_CALLBACK(al_recibir), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(al_crear_pagina), nullptr);
}
