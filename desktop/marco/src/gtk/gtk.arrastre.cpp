// Files dragged onto a window: the four drag phases for the window listeners, then the
// framework's drop event for the page.
#include "gtk.aplicacion.hpp"

namespace marco::gtk {

namespace {

struct Enlace {
  AplicacionGtk* app;
  VentanaGtk* v;
};

void borrar_enlace(gpointer datos, GClosure*) { delete static_cast<Enlace*>(datos); }

std::vector<std::string> rutas_de(GtkSelectionData* datos) {
  std::vector<std::string> rutas;
  PropioG<gchar*, &g_strfreev> uris(gtk_selection_data_get_uris(datos));
  if (!uris) return rutas;
  for (gchar** u = uris.get(); *u; ++u) {
    if (TextoG ruta(g_filename_from_uri(*u, nullptr, nullptr)); ruta)
      rutas.emplace_back(ruta.get());
  }
  return rutas;
}

// A drag that goes on, or ends in a drop, did not leave.
void cancelar_salida(Arrastre& a) {
  if (a.salida_pendiente) {
    g_source_remove(a.salida_pendiente);
    a.salida_pendiente = 0;
  }
}

// WebKit asks for the data when the drag enters, not at the drop: the paths are kept then.
void al_recibir_datos(GtkWidget*, GdkDragContext* contexto, gint x, gint y, GtkSelectionData* datos,
                      guint, guint, gpointer d) {
  auto* e = static_cast<Enlace*>(d);
  Arrastre& a = e->v->arrastre;
  auto rutas = rutas_de(datos);
  if (rutas.empty()) return;
  if (a.contexto == contexto && a.anunciado) return;
  a.contexto = contexto;
  a.rutas = std::move(rutas);
  a.anunciado = true;
  EventoDeVentana ev;
  ev.tipo = EventoDeVentana::Tipo::arrastre_entra;
  ev.rutas = a.rutas;
  ev.x = x;
  ev.y = y;
  e->app->avisar(e->v->etiqueta, ev);
}

gboolean al_mover(GtkWidget*, GdkDragContext* contexto, gint x, gint y, guint, gpointer d) {
  auto* e = static_cast<Enlace*>(d);
  Arrastre& a = e->v->arrastre;
  cancelar_salida(a);
  if (a.contexto == contexto && a.anunciado) {
    EventoDeVentana ev;
    ev.tipo = EventoDeVentana::Tipo::arrastre_encima;
    ev.x = x;
    ev.y = y;
    e->app->avisar(e->v->etiqueta, ev);
  }
  return FALSE;  // WebKit answers the motion itself
}

gboolean salir_del_arrastre(gpointer d) {
  auto* e = static_cast<Enlace*>(d);
  Arrastre& a = e->v->arrastre;
  a.salida_pendiente = 0;
  bool anunciado = a.anunciado;
  a = Arrastre{};
  if (anunciado) {
    EventoDeVentana ev;
    ev.tipo = EventoDeVentana::Tipo::arrastre_sale;
    e->app->avisar(e->v->etiqueta, ev);
  }
  return G_SOURCE_REMOVE;
}

// GTK also emits drag-leave just before drag-drop: the leave is held back until the main
// loop is idle, and a drop in between cancels it.
void al_salir(GtkWidget*, GdkDragContext*, guint, gpointer d) {
  auto* e = static_cast<Enlace*>(d);
  Arrastre& a = e->v->arrastre;
  if (!a.salida_pendiente) a.salida_pendiente = g_idle_add(salir_del_arrastre, e);
}

gboolean al_soltar(GtkWidget*, GdkDragContext* contexto, gint x, gint y, guint, gpointer d) {
  auto* e = static_cast<Enlace*>(d);
  Arrastre& a = e->v->arrastre;
  cancelar_salida(a);
  if (a.contexto == contexto && !a.rutas.empty()) {
    EventoDeVentana ev;
    ev.tipo = EventoDeVentana::Tipo::arrastre_soltado;
    ev.rutas = std::move(a.rutas);
    ev.x = x;
    ev.y = y;
    a = Arrastre{};
    e->app->soltar_archivos(e->v->etiqueta, ev);
  } else {
    a = Arrastre{};
  }
  return FALSE;  // WebKit finishes the drop
}

}  // namespace

void conectar_arrastre(AplicacionGtk& app, VentanaGtk& v) {
  GtkWidget* w = GTK_WIDGET(v.vista);
  g_signal_connect_data(w, "drag-data-received", G_CALLBACK(al_recibir_datos), new Enlace{&app, &v},
                        borrar_enlace, GConnectFlags(0));
  g_signal_connect_data(w, "drag-motion", G_CALLBACK(al_mover), new Enlace{&app, &v}, borrar_enlace,
                        GConnectFlags(0));
  g_signal_connect_data(w, "drag-leave", G_CALLBACK(al_salir), new Enlace{&app, &v}, borrar_enlace,
                        GConnectFlags(0));
  g_signal_connect_data(w, "drag-drop", G_CALLBACK(al_soltar), new Enlace{&app, &v}, borrar_enlace,
                        GConnectFlags(0));
}

}  // namespace marco::gtk
