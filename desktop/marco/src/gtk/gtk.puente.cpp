// Page calls through the script message handler with reply, and the page scripts.
#include <jsc/jsc.h>

#include "gtk.aplicacion.hpp"
#include "gtk.canal.hpp"
#include "gtk.enlace.hpp"
#include "marco/scripts_de_pagina.hpp"
#include "mensaje_de_pagina.hpp"

namespace marco::gtk {

namespace {

std::optional<std::string> propiedad_de_texto(JSCValue* objeto, const char* nombre) {
  ObjetoG<JSCValue> v(jsc_value_object_get_property(objeto, nombre));
  if (!v || !jsc_value_is_string(v.get())) return std::nullopt;
  TextoG t(jsc_value_to_string(v.get()));
  return std::string(t ? t.get() : "");
}

// The core script's one JSON text.
std::optional<CamposDeLlamada> campos_de_cadena(JSCValue* valor) {
  TextoG crudo(jsc_value_to_string(valor));
  return campos_de_texto(crudo ? std::string_view(crudo.get()) : std::string_view());
}

// A message posted by hand as an object, {llave, orden, args (JSON text) | bytes (Base64)}.
CamposDeLlamada campos_de_objeto(JSCValue* valor) {
  CamposDeLlamada c;
  c.llave = propiedad_de_texto(valor, "llave");
  c.orden = propiedad_de_texto(valor, "orden");
  if (auto args = propiedad_de_texto(valor, "args")) {
    c.args = ArgumentosEnTexto{std::move(*args)};
  } else {
    c.bytes = propiedad_de_texto(valor, "bytes");
  }
  return c;
}

gboolean al_recibir(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* respuesta,
                    gpointer datos) {
  auto* par = static_cast<std::pair<AplicacionGtk*, VentanaGtk*>*>(datos);
  AplicacionGtk& app = *par->first;
  VentanaGtk& v = *par->second;
  JSCContext* contexto_js = jsc_value_get_context(valor);
  std::optional<CamposDeLlamada> campos;
  if (jsc_value_is_string(valor)) {
    campos = campos_de_cadena(valor);
  } else if (jsc_value_is_object(valor)) {
    campos = campos_de_objeto(valor);
  }
  if (!campos) {
    Respuesta(crear_canal(respuesta, contexto_js, v.vista, {}))
        .error("invalid page call: not an object");
    return TRUE;
  }
  Respuesta r(crear_canal(respuesta, contexto_js, v.vista, campos->id));
  std::string error;
  auto mensaje = leer_mensaje(std::move(*campos), error);
  if (!mensaje) {
    r.error(error);
    return TRUE;
  }
  app.atender(std::move(*mensaje), std::move(r), v.etiqueta);
  return TRUE;
}

void borrar_par(gpointer datos, GClosure*) {
  delete static_cast<std::pair<AplicacionGtk*, VentanaGtk*>*>(datos);
}

}  // namespace

void conectar_puente(AplicacionGtk& app, VentanaGtk& v) {
  // Only the top frame of the application's own documents gets the scripts: the core script
  // carries the key, and message handlers are reachable from every frame.
  // The engine's patterns take no port: the core script checks the whole origin itself.
  std::vector<std::string> patrones;
  for (const auto& origen : app.origenes().propios) {
    const auto anfitrion = origen.find("://") + 3;
    const auto puerto =
        origen.find(':', origen.starts_with("http://[") ? origen.find(']') : anfitrion);
    patrones.push_back(origen.substr(0, puerto) + "/*");
  }
  std::vector<const gchar*> permitidas;
  for (const auto& p : patrones) permitidas.push_back(p.c_str());
  permitidas.push_back(nullptr);
  for (const auto& fuente : app.scripts_de_pagina()) {
    WebKitUserScript* script = webkit_user_script_new(
        fuente.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidas.data(), nullptr);
    webkit_user_content_manager_add_script(v.contenido.get(), script);
    webkit_user_script_unref(script);
  }
  const std::string canal(kCanalDeLlamadas);
  webkit_user_content_manager_register_script_message_handler_with_reply(v.contenido.get(),
                                                                         canal.c_str(), nullptr);
  const std::string senal = "script-message-with-reply-received::" + canal;
  g_signal_connect_data(v.contenido.get(), senal.c_str(), G_CALLBACK(al_recibir),
                        new std::pair(&app, &v), borrar_par, GConnectFlags(0));
}

}  // namespace marco::gtk
