// A small window at (1500, 100) from which files can be dragged, as a file manager would offer
// them: the paths given on the command line, as URIs, in that order. Runs until killed.
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;

void al_pedir_datos(GtkWidget*, GdkDragContext*, GtkSelectionData* datos, guint, guint, gpointer) {
  std::vector<gchar*> lista;
  for (auto& u : uris) lista.push_back(u.data());
  lista.push_back(nullptr);
  gtk_selection_data_set_uris(datos, lista.data());
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    gchar* u = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (!u) return 2;
    uris.emplace_back(u);
    g_free(u);
  }
  GtkWidget* ventana = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(ventana), "origen-de-arrastre");
  gtk_window_set_default_size(GTK_WINDOW(ventana), 200, 200);
  gtk_window_move(GTK_WINDOW(ventana), 1500, 100);
  GtkWidget* caja = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(caja), gtk_label_new("arrastrar"));
  gtk_container_add(GTK_CONTAINER(ventana), caja);
  gtk_drag_source_set(caja, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(caja);
  g_signal_connect(caja, "drag-data-get", G_CALLBACK(al_pedir_datos), nullptr);
  g_signal_connect(ventana, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(ventana);
  gtk_main();
  return 0;
}
