// Answers to page calls. The reply object and the view are touched only on the main thread.
//
// Small answers travel as one text, {"ok":..,"valor"|"error":..}, which the core script parses.
// A large answer travels as an object {valor, partes?} holding the value's JSON text unwrapped,
// so that the text is not copied once more to wrap it; `partes` lists where the parts that were
// sent ahead go. A part goes ahead as the argument of a script function run in the calling page,
// which parses it while the command still works on the rest.
#include "gtk.canal.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "gtk.aplicacion.hpp"
#include "gtk.enlace.hpp"
#include "plataforma/memoria.hpp"

namespace marco::gtk {

namespace {

// Above this, the value's text goes out unwrapped.
constexpr std::size_t kRespuestaGrande = std::size_t{1} << 20;
// Large replies come in bursts: the heap is trimmed once, a moment after the last of them.
constexpr guint kEsperaDeRecorte = 200;

// Gives the heap's free memory back after large replies: the threads that wrote them leave
// their freed room to the allocator, which otherwise keeps it. Main thread.
void despues_de_una_respuesta_grande() {
  static guint pendiente = 0;
  if (pendiente != 0) g_source_remove(pendiente);
  pendiente = g_timeout_add(
      kEsperaDeRecorte,
      [](gpointer) -> gboolean {
        pendiente = 0;
        plataforma::devolver_memoria_libre();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

class CanalGtk : public CanalDeRespuesta {
 public:
  CanalGtk(WebKitScriptMessageReply* respuesta, JSCContext* contexto, WebKitWebView* vista,
           std::string id)
      : respuesta_(webkit_script_message_reply_ref(respuesta)),
        contexto_(JSC_CONTEXT(g_object_ref(contexto))),
        vista_(vista ? WEBKIT_WEB_VIEW(g_object_ref(vista)) : nullptr),
        id_(std::move(id)) {}

  // An answered call has handed its references over already.
  ~CanalGtk() override {
    if (!respuesta_) return;
    en_hilo_principal([r = respuesta_, c = contexto_, v = vista_] { soltar(r, c, v); });
  }

  void resolver(std::string json) override {
    if (rutas_.empty() && json.size() < kRespuestaGrande) {
      enviar(Salida{"{\"ok\":true,\"valor\":" + json + "}", std::nullopt});
      return;
    }
    std::optional<std::string> partes;
    if (!rutas_.empty())
      partes =
          nlohmann::json(rutas_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    enviar(Salida{std::move(json), std::move(partes), true});
  }

  void rechazar(std::string json) override {
    enviar(Salida{"{\"ok\":false,\"error\":" + json + "}", std::nullopt});
  }

  bool adelantar(const std::vector<std::string>& ruta, std::string json) override {
    if (id_.empty() || !respuesta_ || !vista_) return false;
    rutas_.push_back(ruta);
    const bool grande = json.size() >= kRespuestaGrande;
    // The text goes as the function's argument: no escaping here, no script text to parse there.
    auto* texto = new std::string(std::move(json));
    GBytes* bytes = g_bytes_new_with_free_func(
        texto->data(), texto->size() + 1, [](gpointer t) { delete static_cast<std::string*>(t); },
        texto);
    GVariantBuilder argumentos;
    g_variant_builder_init(&argumentos, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&argumentos, "{sv}", "id", g_variant_new_string(id_.c_str()));
    g_variant_builder_add(&argumentos, "{sv}", "texto",
                          g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, FALSE));
    g_bytes_unref(bytes);
    GVariant* variante = g_variant_ref_sink(g_variant_builder_end(&argumentos));
    en_hilo_principal([v = WEBKIT_WEB_VIEW(g_object_ref(vista_)), variante, grande] {
      if (AplicacionGtk::muestra_contenido_propio(v)) {
        // Handed over only if the document is still the application's own: a page of other
        // content that took its place, even one that made an object of the same name, gets nothing.
        static constexpr std::string_view kCuerpo =
            "if (window.location.protocol === 'zavel:' && window.location.host === 'localhost' && "
            "window.__MARCO__)"
            " window.__MARCO__.__parte(Number(id), texto);";
        webkit_web_view_call_async_javascript_function(
            v, kCuerpo.data(), static_cast<gssize>(kCuerpo.size()), variante, nullptr, nullptr,
            nullptr, nullptr, nullptr);
      }
      g_variant_unref(variante);
      g_object_unref(v);
      if (grande) despues_de_una_respuesta_grande();
    });
    return true;
  }

 private:
  struct Salida {
    std::string texto;
    std::optional<std::string> partes;
    bool objeto = false;
  };

  void enviar(Salida salida) {
    auto* r = std::exchange(respuesta_, nullptr);
    auto* c = std::exchange(contexto_, nullptr);
    auto* v = std::exchange(vista_, nullptr);
    // An answer made on the main thread (inline commands) goes out at once.
    if (en_el_hilo_principal()) {
      devolver(r, c, std::move(salida));
      soltar(r, c, v);
      return;
    }
    // What the call holds (its room in the reply budget) is let go once the view has the answer.
    en_hilo_principal(
        [r, c, v, salida = std::move(salida), retenidos = std::move(retenidos_)]() mutable {
          devolver(r, c, std::move(salida));
          soltar(r, c, v);
          retenidos.clear();
        });
  }

  static void soltar(WebKitScriptMessageReply* r, JSCContext* c, WebKitWebView* v) {
    webkit_script_message_reply_unref(r);
    g_object_unref(c);
    if (v) g_object_unref(v);
  }

  static JSCValue* cadena(JSCContext* c, const std::string& texto) {
    GBytes* bytes = g_bytes_new_static(texto.data(), texto.size());
    JSCValue* v = jsc_value_new_string_from_bytes(c, bytes);
    g_bytes_unref(bytes);
    return v;
  }

  static void devolver(WebKitScriptMessageReply* r, JSCContext* c, Salida salida) {
    const bool grande = salida.texto.size() >= kRespuestaGrande;
    JSCValue* valor = cadena(c, salida.texto);
    // The view's string is a copy: the text goes before the view copies it once more.
    std::string().swap(salida.texto);
    if (salida.objeto) {
      JSCValue* objeto = jsc_value_new_object(c, nullptr, nullptr);
      jsc_value_object_set_property(objeto, "valor", valor);
      g_object_unref(valor);
      if (salida.partes) {
        JSCValue* partes = cadena(c, *salida.partes);
        jsc_value_object_set_property(objeto, "partes", partes);
        g_object_unref(partes);
      }
      valor = objeto;
    }
    webkit_script_message_reply_return_value(r, valor);
    g_object_unref(valor);
    if (grande) despues_de_una_respuesta_grande();
  }

  WebKitScriptMessageReply* respuesta_;
  JSCContext* contexto_;
  WebKitWebView* vista_;
  std::string id_;
  std::vector<std::vector<std::string>> rutas_;
};

}  // namespace

std::unique_ptr<CanalDeRespuesta> crear_canal(WebKitScriptMessageReply* respuesta,
                                              JSCContext* contexto, WebKitWebView* vista,
                                              std::string id) {
  return std::make_unique<CanalGtk>(respuesta, contexto, vista, std::move(id));
}

}  // namespace marco::gtk
