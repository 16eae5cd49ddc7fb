// Page calls through the script message handler with reply, and the page scripts.
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>

#include "gtk.aplicacion.hpp"
#include "gtk.canal.hpp"
#include "gtk.enlace.hpp"
#include "marco/scripts_de_pagina.hpp"
#include "mensaje_de_pagina.hpp"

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

// The core script's one JSON text.
std::optional<CamposDeLlamada> campos_de_cadena(JSCValue* valor) {
  gchar* crudo = jsc_value_to_string(valor);
  auto c = campos_de_texto(crudo ? std::string_view(crudo) : std::string_view());
  g_free(crudo);
  return c;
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
  JSCContext* contexto = jsc_value_get_context(valor);
  std::optional<CamposDeLlamada> campos;
  if (jsc_value_is_string(valor)) {
    campos = campos_de_cadena(valor);
  } else if (jsc_value_is_object(valor)) {
    campos = campos_de_objeto(valor);
  }
  if (!campos) {
    Respuesta(crear_canal(respuesta, contexto, v.vista, {}))
        .error("invalid page call: not an object");
    return TRUE;
  }
  Respuesta r(crear_canal(respuesta, contexto, v.vista, campos->id));
  std::string error;
  auto mensaje = leer_mensaje(std::move(*campos), error);
  if (!mensaje) {
    r.error(error);
    return TRUE;
  }
  const bool propio = v.vista && AplicacionGtk::muestra_contenido_propio(v.vista);
  app.puente().atender(std::move(*mensaje), std::move(r), v.etiqueta, propio);
  return TRUE;
}

void borrar_par(gpointer datos, GClosure*) {
  delete static_cast<std::pair<AplicacionGtk*, VentanaGtk*>*>(datos);
}

}  // namespace

void conectar_puente(AplicacionGtk& app, VentanaGtk& v, const std::string& llave_hex) {
  // Only the top frame of the application's own documents gets the scripts: the core script
  // carries the key, and message handlers are reachable from every frame.
  // The engine's patterns take no port: the core script checks the whole origin itself.
  std::vector<std::string> patrones;
  nlohmann::json origenes = nlohmann::json::array();
  for (const auto& origen : app.origenes().propios) {
    origenes.push_back(origen);
    const auto anfitrion = origen.find("://") + 3;
    const auto puerto =
        origen.find(':', origen.starts_with("http://[") ? origen.find(']') : anfitrion);
    patrones.push_back(origen.substr(0, puerto) + "/*");
  }
  std::vector<const gchar*> permitidas;
  for (const auto& p : patrones) permitidas.push_back(p.c_str());
  permitidas.push_back(nullptr);
  auto scripts = app.contexto().scripts_de_pagina;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    std::string fuente(scripts[i]);
    if (i == 0) {
      auto pos = fuente.find(kMarcaDeLlave);
      if (pos != std::string::npos) fuente.replace(pos, kMarcaDeLlave.size(), llave_hex);
      pos = fuente.find(kMarcaDeOrigenes);
      if (pos != std::string::npos) fuente.replace(pos, kMarcaDeOrigenes.size(), origenes.dump());
    }
    WebKitUserScript* script = webkit_user_script_new(
        fuente.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidas.data(), nullptr);
    webkit_user_content_manager_add_script(v.contenido, script);
    webkit_user_script_unref(script);
  }
  const std::string canal(kCanalDeLlamadas);
  webkit_user_content_manager_register_script_message_handler_with_reply(v.contenido, canal.c_str(),
                                                                         nullptr);
  const std::string senal = "script-message-with-reply-received::" + canal;
  g_signal_connect_data(v.contenido, senal.c_str(), G_CALLBACK(al_recibir), new std::pair(&app, &v),
                        borrar_par, GConnectFlags(0));
}

}  // namespace marco::gtk
