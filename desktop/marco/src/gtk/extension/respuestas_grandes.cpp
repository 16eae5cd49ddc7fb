// Loaded by WebKit into each web process: takes a large part of a reply as a descriptor of
// shared memory and hands its text to the core script of the application's document, so that
// the bytes cross from the shell by mapping rather than through the engine's message socket.
// A part may also come as raw bytes whose Base64 text it is: the engine encodes them here, into
// the one string the page gets, and no other text of them is made or copied on the way.
// Runs on the web process's main thread.
#include <gio/gunixfdlist.h>
#include <glib/gstdio.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>
#include <string>

#include "../gtk.origen.hpp"
#include "plataforma/bytes_de_descriptor.hpp"
#include "plataforma/mapa_de_lectura.hpp"
#include "plataforma/paginas_grandes.hpp"

namespace {

using marco::gtk::origen_de;
using plataforma::MapaDeLectura;

constexpr const char* kMensaje = "marco:parte";

// A world of the extension's own, where no page script can have changed what its objects do.
WebKitScriptWorld* mundo_propio() {
  static WebKitScriptWorld* mundo = webkit_script_world_new();
  return mundo;
}

// Asked in the extension's world: a script, an image or an SVG file shown as the page is no
// document of the application.
bool es_html(WebKitFrame* marco) {
  JSCContext* contexto = webkit_frame_get_js_context_for_script_world(marco, mundo_propio());
  JSCValue* v = jsc_context_evaluate(contexto, "document.contentType === 'text/html'", -1);
  const bool html = jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
  g_object_unref(v);
  g_object_unref(contexto);
  return html;
}

// A part's text that ends with this mark holds JSON texts one a line, for the core script to
// parse one by one: a list of them is made here, a string each.
constexpr char kMarcaDeLineas = '#';

JSCValue* lineas(JSCContext* contexto, const char* datos, std::size_t tam) {
  GPtrArray* cadenas = g_ptr_array_new_with_free_func(g_object_unref);
  for (std::size_t i = 0;;) {
    const auto* nl = static_cast<const char*>(std::memchr(datos + i, '\n', tam - i));
    const std::size_t fin = nl ? static_cast<std::size_t>(nl - datos) : tam;
    GBytes* bytes = g_bytes_new_static(datos + i, fin - i);
    g_ptr_array_add(cadenas, jsc_value_new_string_from_bytes(contexto, bytes));
    g_bytes_unref(bytes);
    if (!nl) break;
    i = fin + 1;
  }
  JSCValue* lista = jsc_value_new_array_from_garray(contexto, cadenas);
  g_ptr_array_unref(cadenas);
  return lista;
}

// The part's JSON text, without the NUL the shell ends it with, copied into a string; null when
// the memory holds bytes that cannot be mapped (the part is then not delivered). Empty shared
// memory cannot be mapped: it holds no bytes.
JSCValue* texto_de_json(JSCContext* contexto, int fd) {
  const auto mapa = MapaDeLectura::de(fd);
  if (!mapa && plataforma::bytes_en(fd).value_or(1) != 0) return nullptr;
  std::size_t tam = mapa ? mapa->tamano() : 0;
  if (tam > 0 && mapa->datos()[tam - 1] == '\0') --tam;
  if (tam > 0 && mapa->datos()[tam - 1] == kMarcaDeLineas) {
    return lineas(contexto, mapa->datos(), tam - 1);
  }
  GBytes* bytes = g_bytes_new_static(tam > 0 ? mapa->datos() : "", tam);
  JSCValue* texto = jsc_value_new_string_from_bytes(contexto, bytes);
  g_bytes_unref(bytes);
  return texto;
}

// The buffer below is let go this long after the last part.
constexpr guint kEsperaDeSuelta = 2;

// The engine's own buffer that bytes are copied into before it encodes them (memory mapped from
// elsewhere is refused for its buffers: the web process aborts). Kept between parts, as new
// memory costs far more than copying into memory already touched; a new one is backed by large
// pages, so that its first filling takes a few dozen faults rather than one per 4 KiB.
class BufferDeBytes {
 public:
  // A Uint8Array of the extension's world of at least `n` bytes; null when none can be made.
  JSCValue* para(JSCContext* contexto, gsize n) {
    if (!arreglo_ || jsc_value_get_context(arreglo_) != contexto || capacidad_ < n) {
      soltar();
      arreglo_ = jsc_value_new_typed_array(contexto, JSC_TYPED_ARRAY_UINT8, n);
      if (!arreglo_ || !jsc_value_is_typed_array(arreglo_)) {
        soltar();
        return nullptr;
      }
      capacidad_ = n;
      plataforma::preferir_paginas_grandes(jsc_value_typed_array_get_data(arreglo_, nullptr), n);
    }
    if (temporizador_ != 0) g_source_remove(temporizador_);
    temporizador_ = g_timeout_add_seconds(
        kEsperaDeSuelta,
        [](gpointer yo) -> gboolean {
          auto* b = static_cast<BufferDeBytes*>(yo);
          b->temporizador_ = 0;
          b->soltar();
          return G_SOURCE_REMOVE;
        },
        this);
    return arreglo_;
  }

 private:
  void soltar() {
    g_clear_object(&arreglo_);
    capacidad_ = 0;
  }

  JSCValue* arreglo_ = nullptr;
  gsize capacidad_ = 0;
  guint temporizador_ = 0;
};

// The bytes' Base64 text, made by the engine in the extension's world: one string, 8 bits a
// character, and no other copy of the text. The bytes are read rather than mapped: the system
// copies them several times faster than a copy from a mapping of them runs here.
JSCValue* texto_de_base64(WebKitFrame* marco, int fd) {
  static BufferDeBytes buffer;
  const auto n = plataforma::bytes_en(fd);
  if (!n) return nullptr;
  JSCContext* contexto = webkit_frame_get_js_context_for_script_world(marco, mundo_propio());
  JSCValue* texto = nullptr;
  JSCValue* arreglo = nullptr;
  if (*n == 0) {
    texto = jsc_value_new_string(contexto, "");
  } else if ((arreglo = buffer.para(contexto, *n)) &&
             plataforma::copiar_desde(fd, jsc_value_typed_array_get_data(arreglo, nullptr), *n)) {
    JSCValue* codificar = jsc_context_evaluate(
        contexto, "(function (a, n) { return a.subarray(0, n).toBase64(); })", -1);
    texto = jsc_value_function_call(codificar, JSC_TYPE_VALUE, arreglo, G_TYPE_DOUBLE,
                                    static_cast<double>(*n), G_TYPE_NONE);
    g_object_unref(codificar);
    if (texto && !jsc_value_is_string(texto)) g_clear_object(&texto);
  }
  g_object_unref(contexto);
  return texto;
}

// Only the document the shell checked, still shown, with the core script's own object: a
// document of other content that took its place gets nothing, even one that made an object
// of the same name.
bool entregar(WebKitWebPage* pagina, const char* origen, double id, int fd, bool base64) {
  // Marked deprecated for engines whose frames live in other processes; this one's do not.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* marco = webkit_web_page_get_main_frame(pagina);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!marco || origen_de(webkit_frame_get_uri(marco)) != origen || !es_html(marco)) return false;
  bool entregada = false;
  JSCContext* contexto = webkit_frame_get_js_context(marco);
  JSCValue* global = jsc_context_get_value(contexto, "__MARCO__");
  if (jsc_value_is_object(global)) {
    JSCValue* texto = base64 ? texto_de_base64(marco, fd) : texto_de_json(contexto, fd);
    if (texto) {
      // The third argument tells the core script that the text is the value itself.
      JSCValue* r =
          jsc_value_object_invoke_method(global, "__parte", G_TYPE_DOUBLE, id, JSC_TYPE_VALUE,
                                         texto, G_TYPE_BOOLEAN, base64, G_TYPE_NONE);
      entregada = r && jsc_value_is_boolean(r) && jsc_value_to_boolean(r);
      if (r) g_object_unref(r);
      g_object_unref(texto);
    }
  }
  g_object_unref(global);
  g_object_unref(contexto);
  return entregada;
}

gboolean al_recibir(WebKitWebPage* pagina, WebKitUserMessage* mensaje, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(mensaje), kMensaje) != 0) return FALSE;
  GVariant* p = webkit_user_message_get_parameters(mensaje);
  GUnixFDList* fds = webkit_user_message_get_fd_list(mensaje);
  bool entregada = false;
  if (p && fds && g_variant_is_of_type(p, G_VARIANT_TYPE("(sdhb)"))) {
    const char* origen = nullptr;
    double id = 0;
    gint32 indice = -1;
    gboolean base64 = FALSE;
    g_variant_get(p, "(&sdhb)", &origen, &id, &indice, &base64);
    const int fd = g_unix_fd_list_get(fds, indice, nullptr);
    if (fd >= 0) {
      entregada = entregar(pagina, origen, id, fd, base64 != FALSE);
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
