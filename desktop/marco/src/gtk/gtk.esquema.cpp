// The custom scheme that serves the embedded files, and the refusal of own documents in frames.
#include <libsoup/soup.h>

#include "gtk.aplicacion.hpp"
#include "servir.hpp"

namespace marco::gtk {

namespace {

void responder(WebKitURISchemeRequest* pedido, guint estado, std::string cuerpo,
               std::string_view tipo, const std::string& politica) {
  auto* datos = new std::string(std::move(cuerpo));
  BytesG bytes(g_bytes_new_with_free_func(
      datos->data(), datos->size(), [](gpointer d) { delete static_cast<std::string*>(d); },
      datos));
  ObjetoG<GInputStream> flujo(g_memory_input_stream_new_from_bytes(bytes.get()));
  ObjetoG<WebKitURISchemeResponse> respuesta(webkit_uri_scheme_response_new(
      flujo.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(respuesta.get(), estado, nullptr);
  const std::string tipo_c(tipo);
  webkit_uri_scheme_response_set_content_type(respuesta.get(), tipo_c.c_str());
  // The header list replaces what set_content_type recorded: the type goes in it too.
  SoupMessageHeaders* cabeceras = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(cabeceras, "Content-Type", tipo_c.c_str());
  if (!politica.empty())
    soup_message_headers_append(cabeceras, "Content-Security-Policy", politica.c_str());
  soup_message_headers_append(cabeceras, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(respuesta.get(), cabeceras);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(pedido, respuesta.get());
}

void al_pedir(WebKitURISchemeRequest* pedido, gpointer datos) {
  auto* app = static_cast<AplicacionGtk*>(datos);
  const gchar* uri = webkit_uri_scheme_request_get_uri(pedido);
  // Only the application's own origin is served.
  std::string_view u(uri ? uri : "");
  std::string_view origen(kOrigenPropio);
  if (!u.starts_with(origen) || u.size() == origen.size() || u[origen.size()] != '/') {
    responder(pedido, 404, {}, "text/plain",
              app->descripcion().configuracion.politica_de_contenido);
    return;
  }
  const gchar* ruta = webkit_uri_scheme_request_get_path(pedido);
  auto recurso = servir_recurso(app->descripcion(), ruta ? ruta : "/");
  if (!recurso) {
    responder(pedido, 404, {}, "text/plain",
              app->descripcion().configuracion.politica_de_contenido);
    return;
  }
  responder(pedido, 200, std::move(recurso->cuerpo), recurso->tipo, recurso->politica);
}

// A document of the application's own content never shows inside a frame, not even inside
// its own page: the engine ignores frame-ancestors on this scheme, so the response is refused
// here. Subresources are not policy decisions, so only documents are affected.
gboolean al_decidir(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo,
                    gpointer) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* d = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(d)) {
      WebKitURIRequest* pedido = webkit_response_policy_decision_get_request(d);
      const gchar* uri = webkit_uri_request_get_uri(pedido);
      if (uri && g_str_has_prefix(uri, kEsquema) &&
          uri[std::char_traits<char>::length(kEsquema)] == ':') {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
  }
  // Navigations (dropped files included, which the engine would open as file: pages) are
  // decided in gtk.navegacion.cpp.
  return FALSE;
}

void al_cambiar_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer datos) {
  auto* app = static_cast<AplicacionGtk*>(datos);
  // A new document starts with no listeners.
  if (evento == WEBKIT_LOAD_COMMITTED) {
    if (auto* v = app->ventana_de_vista(vista)) app->olvidar_oyentes(v->etiqueta);
  }
}

}  // namespace

void conectar_esquema(AplicacionGtk& app, WebKitWebContext* contexto) {
  webkit_web_context_register_uri_scheme(contexto, kEsquema, al_pedir, &app, nullptr);
}

void conectar_politicas(AplicacionGtk& app, VentanaGtk& v) {
  g_signal_connect(v.vista, "decide-policy", G_CALLBACK(al_decidir), nullptr);
  g_signal_connect(v.vista, "load-changed", G_CALLBACK(al_cambiar_carga), &app);
}

}  // namespace marco::gtk
