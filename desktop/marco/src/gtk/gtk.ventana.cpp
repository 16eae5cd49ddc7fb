// The native window and its web view, from the window settings.
#include <cmath>

#include "gtk.aplicacion.hpp"

namespace marco::gtk {

namespace {

// Rounds to the nearest pixel, halves away from zero: 799.5 gives 800.
gint pixeles(double v) { return static_cast<gint>(std::lround(v)); }

// Runs when the window is destroyed, whether by the user or by al_cerrar_vista, so the application
// can drop this window's record.
void al_destruir(GtkWidget*, gpointer datos) {
  auto* par = static_cast<std::pair<AplicacionGtk*, VentanaGtk*>*>(datos);
  par->first->ventana_cerrada(par->second);
}

// Destroy notify of the signal connection: the pair lives exactly as long as the window's destroy
// handler.
void borrar_par(gpointer datos, GClosure*) {
  delete static_cast<std::pair<AplicacionGtk*, VentanaGtk*>*>(datos);
}

// WebDriver closes the window through the view.
void al_cerrar_vista(WebKitWebView* vista, gpointer) {
  // The toplevel is the GtkWindow the view was added to in crear_ventana; destroying it fires that
  // window's destroy handler.
  GtkWidget* raiz = gtk_widget_get_toplevel(GTK_WIDGET(vista));
  if (GTK_IS_WINDOW(raiz)) gtk_widget_destroy(raiz);
}

void poner_icono(GtkWindow* ventana, const Icono& icono) {
  // Skips empty or short pixel data: a 32 by 32 icon needs 32*32*4 = 4096 bytes, and the product
  // is taken in std::size_t.
  if (icono.ancho == 0 || icono.alto == 0 ||
      icono.rgba.size() < std::size_t{icono.ancho} * icono.alto * 4)
    return;
  // The pixels live in the program: no copy.
  BytesG bytes(g_bytes_new_static(icono.rgba.data(), icono.rgba.size()));
  // Tightly packed RGBA rows: 8 bits per sample, alpha on, each row ancho*4 bytes.
  ObjetoG<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icono.ancho),
      static_cast<int>(icono.alto), static_cast<int>(icono.ancho * 4)));
  gtk_window_set_icon(ventana, pixbuf.get());
}

void aplicar_ajustes(GtkWindow* w, const AjustesDeVentana& a) {
  gtk_window_set_title(w, a.titulo.c_str());
  gtk_window_set_default_size(w, pixeles(a.ancho), pixeles(a.alto));
  GdkGeometry geometria{};
  int pistas = 0;
  // A single given minimum leaves the other at 0: a minimum width of 400 alone gives 400 by 0.
  if (a.ancho_minimo || a.alto_minimo) {
    geometria.min_width = pixeles(a.ancho_minimo.value_or(0));
    geometria.min_height = pixeles(a.alto_minimo.value_or(0));
    pistas |= GDK_HINT_MIN_SIZE;
  }
  if (a.ancho_maximo || a.alto_maximo) {
    // An absent maximum becomes G_MAXINT, so only the given axis is bounded.
    geometria.max_width = a.ancho_maximo ? pixeles(*a.ancho_maximo) : G_MAXINT;
    geometria.max_height = a.alto_maximo ? pixeles(*a.alto_maximo) : G_MAXINT;
    pistas |= GDK_HINT_MAX_SIZE;
  }
  if (pistas)
    gtk_window_set_geometry_hints(w, nullptr, &geometria, static_cast<GdkWindowHints>(pistas));
  gtk_window_set_position(w, a.centrada ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  // An explicit position needs both x and y and is ignored for a centred window.
  if (a.x && a.y && !a.centrada) gtk_window_move(w, pixeles(*a.x), pixeles(*a.y));
  gtk_window_set_resizable(w, a.redimensionable);
  gtk_window_set_deletable(w, a.cerrable);
  gtk_window_set_decorated(w, a.decoraciones);
  gtk_window_set_accept_focus(w, a.enfocable);
  // Focus on map is asked only of a window that accepts focus.
  gtk_window_set_focus_on_map(w, a.foco && a.enfocable);
  gtk_window_set_keep_above(w, a.siempre_encima);
  gtk_window_set_keep_below(w, a.siempre_debajo);
  gtk_window_set_skip_taskbar_hint(w, a.sin_barra_de_tareas);
  if (a.en_todos_los_escritorios) gtk_window_stick(w);
  if (a.maximizada) gtk_window_maximize(w);
  if (a.pantalla_completa) gtk_window_fullscreen(w);
}

// Developer tools default on in builds without NDEBUG.
bool herramientas_por_defecto() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

}  // namespace

zavel::Resultado<void> AplicacionGtk::crear_ventana(const AjustesDeVentana& a) {
  auto v = std::make_unique<VentanaGtk>();
  v->etiqueta = a.etiqueta;
  // The content manager comes first: conectar_puente adds the scripts and message handler to it,
  // and the view is built with it.
  v->contenido.reset(webkit_user_content_manager_new());
  conectar_puente(*this, *v);

  // Stored on the application, so each new window overwrites the value.
  herramientas_ = a.herramientas_de_desarrollo.value_or(herramientas_por_defecto());
  ObjetoG<WebKitSettings> ajustes(webkit_settings_new_with_settings(
      "enable-javascript", a.javascript_desactivado ? FALSE : TRUE, "enable-developer-extras",
      herramientas_ ? TRUE : FALSE, "javascript-can-access-clipboard", FALSE, nullptr));
  v->vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_web_.get(),
                                          "user-content-manager", v->contenido.get(), "settings",
                                          ajustes.get(), "is-controlled-by-automation",
                                          automatizacion_ ? TRUE : FALSE, nullptr));
  v->ventana = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  aplicar_ajustes(v->ventana, a);
  poner_icono(v->ventana, descripcion().icono);
  gtk_container_add(GTK_CONTAINER(v->ventana), GTK_WIDGET(v->vista));
  g_signal_connect_data(v->ventana, "destroy", G_CALLBACK(al_destruir),
                        new std::pair(this, v.get()), borrar_par, GConnectFlags(0));
  g_signal_connect(v->vista, "close", G_CALLBACK(al_cerrar_vista), nullptr);
  if (a.soltar_archivos) conectar_arrastre(*this, *v);
  // Both calls connect decide-policy; the scheme's handler is connected first, so it sees each
  // decision before the navigation one.
  conectar_politicas(*this, *v);
  conectar_navegacion(*this, *v);

  const std::string url = direccion_de(a);
  // Connected after navegacion's load-failed handler, which lets failures at the application's own
  // origins through to this wait page.
  if (!servidor_de_desarrollo().empty()) conectar_espera_del_servidor(*this, *v);
  webkit_web_view_load_uri(v->vista, url.c_str());
  if (a.visible) {
    gtk_widget_show_all(GTK_WIDGET(v->ventana));
    if (a.foco) {
      // Raises the window, then puts keyboard focus in the page.
      gtk_window_present(v->ventana);
      gtk_widget_grab_focus(GTK_WIDGET(v->vista));
    }
  }
  // The application owns the record from here; the destroy handler's pair points at it.
  ventanas_.push_back(std::move(v));
  return {};
}

}  // namespace marco::gtk
