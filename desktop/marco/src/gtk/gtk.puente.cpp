// Page calls through the script message handler with reply, and the page scripts.
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>

#include "gtk.aplicacion.hpp"
#include "gtk.canal.hpp"
#include "gtk.enlace.hpp"
#include "marco/scripts_de_pagina.hpp"

namespace marco::gtk {

namespace {

std::optional<std::string> propiedad_de_texto(JSCValue* objeto, const char* nombre) {
  JSCValue* v = jsc_value_object_get_property(objeto, nombre);
  std::optional<std::string> r;
  if (v && jsc_value_is_string(v)) {
    gchar* t = jsc_value_to_string(v);
    r = std::string(t ? t : "");
    g_free(t);
  }
  if (v) g_object_unref(v);
  return r;
}

// The call as the core script posted it: {llave, orden, args (JSON text) | bytes (Base64)}.
// Nullopt when the message is not shaped like one.
std::optional<MensajeDePagina> leer_mensaje(JSCValue* valor, std::string& error) {
  if (!jsc_value_is_object(valor)) {
    error = "invalid page call: not an object";
    return std::nullopt;
  }
  MensajeDePagina m;
  m.llave = propiedad_de_texto(valor, "llave");
  auto orden = propiedad_de_texto(valor, "orden");
  if (!orden) {
    error = "invalid page call: no command name";
    return std::nullopt;
  }
  m.orden = std::move(*orden);
  if (auto args = propiedad_de_texto(valor, "args")) {
    auto j = nlohmann::json::parse(*args, nullptr, false);
    if (j.is_discarded()) {
      error = "invalid page call: the arguments of " + m.orden + " are not JSON";
      return std::nullopt;
    }
    m.argumentos = std::move(j);
    return m;
  }
  if (auto b64 = propiedad_de_texto(valor, "bytes")) {
    auto bytes = bytes_de_base64(*b64);
    if (!bytes) {
      error = "invalid page call: the bytes of " + m.orden + " are not Base64";
      return std::nullopt;
    }
    m.argumentos = std::move(*bytes);
    return m;
  }
  if (!m.llave) {
    // Keyless calls are refused by the bridge with its own text.
    m.argumentos = nlohmann::json::object();
    return m;
  }
  error = "invalid page call: no arguments for " + m.orden;
  return std::nullopt;
}

gboolean al_recibir(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* respuesta,
                    gpointer datos) {
  auto* par = static_cast<std::pair<AplicacionGtk*, VentanaGtk*>*>(datos);
  AplicacionGtk& app = *par->first;
  VentanaGtk& v = *par->second;
  // The page's number for the call, which parts sent ahead are addressed by.
  std::string id;
  if (jsc_value_is_object(valor)) {
    auto numero = propiedad_de_texto(valor, "id");
    if (numero && !numero->empty() && numero->size() <= 15 &&
        numero->find_first_not_of("0123456789") == std::string::npos) {
      id = std::move(*numero);
    }
  }
  Respuesta r(crear_canal(respuesta, jsc_value_get_context(valor), v.vista, std::move(id)));
  std::string error;
  auto mensaje = leer_mensaje(valor, error);
  if (!mensaje) {
    r.error(error);
    return TRUE;
  }
  const bool propio = v.vista && AplicacionGtk::muestra_contenido_propio(v.vista);
  app.puente().atender(std::move(*mensaje), std::move(r), v.etiqueta, propio);
  return TRUE;
}

void borrar_par(gpointer datos, GClosure*) { delete static_cast<std::pair<AplicacionGtk*, VentanaGtk*>*>(datos); }

}  // namespace

void conectar_puente(AplicacionGtk& app, VentanaGtk& v, const std::string& llave_hex) {
  // Only the top frame of the application's own documents gets the scripts: the core script
  // carries the key, and message handlers are reachable from every frame.
  const std::string patron = std::string(kOrigenPropio) + "/*";
  const gchar* const permitidas[] = {patron.c_str(), nullptr};
  auto scripts = app.contexto().scripts_de_pagina;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    std::string fuente(scripts[i]);
    if (i == 0) {
      auto pos = fuente.find(kMarcaDeLlave);
      if (pos != std::string::npos) fuente.replace(pos, kMarcaDeLlave.size(), llave_hex);
    }
    WebKitUserScript* script =
        webkit_user_script_new(fuente.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidas, nullptr);
    webkit_user_content_manager_add_script(v.contenido, script);
    webkit_user_script_unref(script);
  }
  const std::string canal(kCanalDeLlamadas);
  webkit_user_content_manager_register_script_message_handler_with_reply(v.contenido, canal.c_str(), nullptr);
  const std::string senal = "script-message-with-reply-received::" + canal;
  g_signal_connect_data(v.contenido, senal.c_str(), G_CALLBACK(al_recibir), new std::pair(&app, &v), borrar_par,
                        GConnectFlags(0));
}

}  // namespace marco::gtk
