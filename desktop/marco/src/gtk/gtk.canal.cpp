// Answers to page calls. The reply object and the view are touched only on the main thread.
//
// Small answers travel as one text, {"ok":..,"valor"|"error":..}, which the core script parses.
// A part of an answer can go ahead of it, as the argument of a script function run in the
// calling page, which parses it while the command still works on the rest; the answer is then
// an object {valor, partes} with the value's JSON text and where each part goes in it.
//
// A large value goes as a part of its own, placed at the empty path, and a large part goes in
// shared memory that the web process extension maps and hands to the core script: through the
// engine's message socket the bytes would cost a copy per socket write, and as a script value
// here the engine would keep them until its collector ran. A part may also be raw bytes in
// shared memory whose Base64 text it is, made by the page's engine. Without the extension, such
// parts go as any other.
#include "gtk.canal.hpp"

#include <gio/gunixfdlist.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "gtk.aplicacion.hpp"
#include "gtk.enlace.hpp"
#include "gtk.origen.hpp"
#include "plataforma/memoria.hpp"
#include "plataforma/memoria_compartida.hpp"

namespace marco::gtk {

namespace {

// Large replies come in bursts: the heap is trimmed once, a moment after the last of them.
constexpr guint kEsperaDeRecorte = 200;
// The message the extension answers.
constexpr const char* kMensajeDeParte = "marco:parte";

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

// Bytes in shared memory whose Base64 text is the part, as a JSON string: the page encodes it.
struct Base64EnMemoria {
  plataforma::MemoriaCompartida bytes;
};

// One part's JSON text: in this process's memory, or written to shared memory with a NUL
// after it; or bytes to be encoded.
using TextoDeParte = std::variant<std::string, plataforma::MemoriaCompartida, Base64EnMemoria>;

TextoDeParte texto_de_parte(std::string json) {
  if (json.size() < kRespuestaGrande) return json;
  auto m = plataforma::MemoriaCompartida::con("marco-parte", {json, std::string_view("\0", 1)});
  if (!m) return json;
  return std::move(m).valor();
}

// The same for a text in pieces, written to shared memory one after another: they are joined
// only when they go another way.
TextoDeParte texto_de_parte(std::vector<std::string> trozos) {
  std::size_t largo = 0;
  for (const auto& t : trozos) largo += t.size();
  if (largo >= kRespuestaGrande) {
    auto escritura = plataforma::EscrituraCompartida::empezar("marco-parte");
    bool escrita = static_cast<bool>(escritura);
    for (const auto& t : trozos) escrita = escrita && escritura->escribir(t);
    if (escrita && escritura->escribir(std::string_view("\0", 1))) {
      if (auto m = std::move(*escritura).sellar()) return std::move(m).valor();
    }
  }
  return texto_de_parte(unir_trozos(std::move(trozos)));
}

struct Salida {
  std::string texto;
  std::optional<std::string> partes;
  bool objeto = false;
};

// What the call's answer needs on the main thread: the reply object, the parts still to go in
// order, and the answer that waits behind them. Main thread only once made.
class Entrega : public std::enable_shared_from_this<Entrega> {
 public:
  Entrega(WebKitScriptMessageReply* respuesta, JSCContext* contexto, WebKitWebView* vista,
          std::string id)
      : respuesta_(webkit_script_message_reply_ref(respuesta)),
        contexto_(JSC_CONTEXT(g_object_ref(contexto))),
        vista_(vista ? WEBKIT_WEB_VIEW(g_object_ref(vista)) : nullptr),
        id_(std::move(id)) {}

  Entrega(const Entrega&) = delete;
  Entrega& operator=(const Entrega&) = delete;

  // Still held only by a call dropped before its answer could go out.
  ~Entrega() {
    if (respuesta_) webkit_script_message_reply_unref(respuesta_);
    g_object_unref(contexto_);
    if (vista_) g_object_unref(vista_);
  }

  void poner_parte(TextoDeParte texto) {
    cola_.push_back(std::move(texto));
    avanzar();
  }

  // What the call holds (its room in the reply budget) is let go once the page has the answer.
  void poner_salida(Salida salida, std::vector<std::shared_ptr<void>> retenidos) {
    salida_ = std::move(salida);
    retenidos_ = std::move(retenidos);
    avanzar();
  }

 private:
  void avanzar() {
    while (!en_camino_ && !cola_.empty()) {
      TextoDeParte t = std::move(cola_.front());
      cola_.erase(cola_.begin());
      if (auto* m = std::get_if<plataforma::MemoriaCompartida>(&t)) {
        if (enviar_a_la_extension(std::move(*m), false)) return;
      } else if (auto* b = std::get_if<Base64EnMemoria>(&t)) {
        if (enviar_a_la_extension(std::move(b->bytes), true)) return;
      } else {
        enviar_por_guion(std::get<std::string>(std::move(t)));
      }
    }
    if (en_camino_ || !salida_ || !respuesta_) return;
    devolver(std::exchange(respuesta_, nullptr), contexto_, std::move(*salida_));
    salida_.reset();
    retenidos_.clear();
  }

  // Handed over only if the document is still the application's own: a page of other content
  // that took its place, even one that made an object of the same name, gets nothing.
  bool propio() const {
    return vista_ && !id_.empty() && AplicacionGtk::muestra_contenido_propio(vista_);
  }

  // The text goes as the function's argument: no escaping here, no script text to parse there.
  void enviar_por_guion(std::string json) {
    if (!propio()) return;
    const bool grande = json.size() >= kRespuestaGrande;
    auto* texto = new std::string(std::move(json));
    // With the NUL that ends every std::string.
    GBytes* bytes = g_bytes_new_with_free_func(
        texto->data(), texto->size() + 1, [](gpointer t) { delete static_cast<std::string*>(t); },
        texto);
    enviar_por_guion(bytes);
    if (grande) despues_de_una_respuesta_grande();
  }

  // `bytes`: the text and a NUL after it; taken.
  void enviar_por_guion(GBytes* bytes) {
    GVariantBuilder argumentos;
    g_variant_builder_init(&argumentos, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&argumentos, "{sv}", "id", g_variant_new_string(id_.c_str()));
    g_variant_builder_add(&argumentos, "{sv}", "texto",
                          g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, FALSE));
    g_bytes_unref(bytes);
    GVariant* variante = g_variant_ref_sink(g_variant_builder_end(&argumentos));
    static constexpr std::string_view kCuerpo =
        "if (window.location.protocol === 'zavel:' && window.location.host === 'localhost' && "
        "window.__MARCO__)"
        " window.__MARCO__.__parte(Number(id), texto);";
    webkit_web_view_call_async_javascript_function(vista_, kCuerpo.data(),
                                                   static_cast<gssize>(kCuerpo.size()), variante,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(variante);
  }

  // True when the part is on its way and the queue waits for the extension's word. `base64`:
  // the memory holds bytes whose Base64 text is the part, rather than the part's JSON text.
  bool enviar_a_la_extension(plataforma::MemoriaCompartida memoria, bool base64) {
    if (!propio()) return false;
    GUnixFDList* fds = g_unix_fd_list_new();
    const gint indice = g_unix_fd_list_append(fds, memoria.descriptor(), nullptr);
    if (indice < 0) {
      g_object_unref(fds);
      enviar_desde_memoria(std::move(memoria), base64);
      return false;
    }
    const std::string origen = origen_de(webkit_web_view_get_uri(vista_));
    GVariant* parametros = g_variant_new("(sdhb)", origen.c_str(),
                                         g_ascii_strtod(id_.c_str(), nullptr), indice, base64);
    WebKitUserMessage* mensaje =
        webkit_user_message_new_with_fd_list(kMensajeDeParte, parametros, fds);
    g_object_unref(fds);
    en_camino_ = true;
    struct Espera {
      std::shared_ptr<Entrega> entrega;
      plataforma::MemoriaCompartida memoria;
      bool base64;
    };
    auto* espera = new Espera{shared_from_this(), std::move(memoria), base64};
    webkit_web_view_send_message_to_page(
        vista_, mensaje, nullptr,
        [](GObject* vista, GAsyncResult* resultado, gpointer datos) {
          std::unique_ptr<Espera> e(static_cast<Espera*>(datos));
          GError* error = nullptr;
          WebKitUserMessage* r = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(vista),
                                                                             resultado, &error);
          if (r) g_object_unref(r);
          e->entrega->en_camino_ = false;
          if (error && g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR,
                                       WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE)) {
            e->entrega->enviar_desde_memoria(std::move(e->memoria), e->base64);
          }
          if (error) g_error_free(error);
          despues_de_una_respuesta_grande();
          e->entrega->avanzar();
        },
        espera);
    return true;
  }

  // No extension took it: the part goes as any other, read back from the shared memory.
  void enviar_desde_memoria(plataforma::MemoriaCompartida memoria, bool base64) {
    if (base64) {
      enviar_base64_por_guion(memoria);
      return;
    }
    GMappedFile* mapa = g_mapped_file_new_from_fd(memoria.descriptor(), FALSE, nullptr);
    if (!mapa) return;
    GBytes* bytes = g_mapped_file_get_bytes(mapa);
    g_mapped_file_unref(mapa);
    if (propio()) {
      enviar_por_guion(bytes);
    } else {
      g_bytes_unref(bytes);
    }
  }

  // The bytes' Base64 text as a JSON string, made here.
  void enviar_base64_por_guion(const plataforma::MemoriaCompartida& memoria) {
    if (!propio()) return;
    std::string json = "\"";
    if (memoria.tamano() > 0) {
      GMappedFile* mapa = g_mapped_file_new_from_fd(memoria.descriptor(), FALSE, nullptr);
      if (!mapa) return;
      gchar* texto =
          g_base64_encode(reinterpret_cast<const guchar*>(g_mapped_file_get_contents(mapa)),
                          g_mapped_file_get_length(mapa));
      g_mapped_file_unref(mapa);
      json += texto;
      g_free(texto);
    }
    json += '"';
    enviar_por_guion(std::move(json));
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
    webkit_script_message_reply_unref(r);
    if (grande) despues_de_una_respuesta_grande();
  }

  WebKitScriptMessageReply* respuesta_;
  JSCContext* contexto_;
  WebKitWebView* vista_;
  std::string id_;
  // Few parts per call: a vector, which costs nothing until one comes.
  std::vector<TextoDeParte> cola_;
  bool en_camino_ = false;
  std::optional<Salida> salida_;
  std::vector<std::shared_ptr<void>> retenidos_;
};

class CanalGtk : public CanalDeRespuesta {
 public:
  CanalGtk(WebKitScriptMessageReply* respuesta, JSCContext* contexto, WebKitWebView* vista,
           const std::string& id)
      : entrega_(std::make_shared<Entrega>(respuesta, contexto, vista, id)),
        puede_adelantar_(!id.empty() && vista) {}

  // A channel dropped unanswered lets go of its delivery state on the main thread, where it
  // lives.
  ~CanalGtk() override {
    if (entrega_) en_hilo_principal([e = std::move(entrega_)] {});
  }

  void resolver(std::string json) override {
    if (rutas_.empty() && json.size() < kRespuestaGrande) {
      enviar(Salida{"{\"ok\":true,\"valor\":" + json + "}", std::nullopt});
      return;
    }
    if (json.size() >= kRespuestaGrande && puede_adelantar_) {
      // The whole value goes as the last part, placed at the empty path.
      rutas_.emplace_back();
      poner_parte(std::move(json));
      json = "null";
    }
    auto partes =
        nlohmann::json(rutas_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    enviar(Salida{std::move(json), rutas_.empty() ? std::nullopt : std::optional(partes), true});
  }

  void rechazar(std::string json) override {
    enviar(Salida{"{\"ok\":false,\"error\":" + json + "}", std::nullopt});
  }

  bool adelantar(const std::vector<std::string>& ruta, std::string json) override {
    if (!puede_adelantar_ || respondida_) return false;
    rutas_.push_back(ruta);
    poner_parte(std::move(json));
    return true;
  }

  bool adelantar_en_trozos(const std::vector<std::string>& ruta,
                           std::vector<std::string> trozos) override {
    if (!puede_adelantar_ || respondida_) return false;
    rutas_.push_back(ruta);
    auto texto = std::make_shared<TextoDeParte>(texto_de_parte(std::move(trozos)));
    en_hilo_principal([e = entrega_, texto] { e->poner_parte(std::move(*texto)); });
    return true;
  }

  bool puede_adelantar() const override { return puede_adelantar_ && !respondida_; }

  bool adelantar_base64(const std::vector<std::string>& ruta,
                        plataforma::MemoriaCompartida& bytes) override {
    if (!puede_adelantar_ || respondida_) return false;
    rutas_.push_back(ruta);
    auto texto = std::make_shared<TextoDeParte>(Base64EnMemoria{std::move(bytes)});
    en_hilo_principal([e = entrega_, texto] { e->poner_parte(std::move(*texto)); });
    return true;
  }

 private:
  void poner_parte(std::string json) {
    auto texto = std::make_shared<TextoDeParte>(texto_de_parte(std::move(json)));
    en_hilo_principal([e = entrega_, texto] { e->poner_parte(std::move(*texto)); });
  }

  // The delivery state goes along with the answer: the channel lets go of it here, so that
  // the last of it is let go on the main thread.
  void enviar(Salida salida) {
    respondida_ = true;
    auto e = std::move(entrega_);
    // An answer made on the main thread (inline commands) goes out at once unless parts wait.
    if (en_el_hilo_principal()) {
      e->poner_salida(std::move(salida), std::move(retenidos_));
      return;
    }
    en_hilo_principal([e = std::move(e), salida = std::move(salida),
                       retenidos = std::move(retenidos_)]() mutable {
      e->poner_salida(std::move(salida), std::move(retenidos));
    });
  }

  std::shared_ptr<Entrega> entrega_;
  bool puede_adelantar_;
  bool respondida_ = false;
  std::vector<std::vector<std::string>> rutas_;
};

}  // namespace

std::unique_ptr<CanalDeRespuesta> crear_canal(WebKitScriptMessageReply* respuesta,
                                              JSCContext* contexto, WebKitWebView* vista,
                                              std::string id) {
  return std::make_unique<CanalGtk>(respuesta, contexto, vista, std::move(id));
}

}  // namespace marco::gtk
