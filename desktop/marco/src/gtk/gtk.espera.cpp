// A development run whose server is not up yet: rather than a blank window, a short local page
// says so, and the load is retried every second until the server answers.
#include <string>
#include <string_view>

#include "gtk.aplicacion.hpp"

namespace marco::gtk {

namespace {

constexpr const char* kClaveDeEspera = "marco-espera";
constexpr guint kSegundosEntreIntentos = 1;

struct Espera {
  AplicacionGtk* app = nullptr;
  std::string uri;  // what to load again
  guint fuente = 0;
};

std::string html_escapado(std::string_view texto) {
  std::string r;
  for (char c : texto) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

gboolean reintentar(gpointer datos) {
  auto* vista = WEBKIT_WEB_VIEW(datos);
  auto* espera = static_cast<Espera*>(g_object_get_data(G_OBJECT(vista), kClaveDeEspera));
  espera->fuente = 0;
  webkit_web_view_load_uri(vista, espera->uri.c_str());
  return G_SOURCE_REMOVE;
}

gboolean al_fallar(WebKitWebView* vista, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  auto* espera = static_cast<Espera*>(g_object_get_data(G_OBJECT(vista), kClaveDeEspera));
  // A load that was stopped or replaced did not fail for want of a server.
  if (!espera || !uri ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      !es_de(uri, espera->app->origenes().propios)) {
    return FALSE;
  }
  const std::string servidor = html_escapado(espera->app->servidor_de_desarrollo());
  const std::string html =
      "<!doctype html><html lang=\"es\"><head><meta "
      "charset=\"utf-8\"><title>Zavel</title></head><body>"
      "<h1>Esperando al servidor de desarrollo</h1>"
      "<p id=\"espera\">No se pudo conectar con el servidor de desarrollo en " +
      servidor + ". Zavel lo vuelve a intentar cada segundo.</p><p>" +
      html_escapado(error && error->message ? error->message : "") + "</p></body></html>";
  // Shown under the failed address, so that the window stays on the server's origin.
  webkit_web_view_load_alternate_html(vista, html.c_str(), uri, nullptr);
  espera->uri = uri;
  if (espera->fuente == 0)
    espera->fuente = g_timeout_add_seconds(kSegundosEntreIntentos, reintentar, vista);
  return TRUE;
}

void al_destruir(GtkWidget* vista, gpointer) {
  auto* espera = static_cast<Espera*>(g_object_get_data(G_OBJECT(vista), kClaveDeEspera));
  if (espera && espera->fuente) {
    g_source_remove(espera->fuente);
    espera->fuente = 0;
  }
}

}  // namespace

void conectar_espera_del_servidor(AplicacionGtk& app, VentanaGtk& v) {
  g_object_set_data_full(G_OBJECT(v.vista), kClaveDeEspera, new Espera{&app, {}, 0},
                         [](gpointer e) { delete static_cast<Espera*>(e); });
  g_signal_connect(v.vista, "load-failed", G_CALLBACK(al_fallar), nullptr);
  g_signal_connect(v.vista, "destroy", G_CALLBACK(al_destruir), nullptr);
}

}  // namespace marco::gtk
