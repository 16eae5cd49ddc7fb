// The two links the dialog service needs from the GTK application, for a test with no window.
#include <memory>

#include "gtk/gtk.enlace.hpp"

namespace marco::gtk {

GtkWindow* ventana_nativa(Aplicacion&, std::string_view) { return nullptr; }

void en_hilo_principal(std::function<void()> f) {
  auto* caja = new std::function<void()>(std::move(f));
  // An idle source, not g_main_context_invoke: that one runs f on the calling thread whenever no
  // thread owns the main context at that moment.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer datos) -> gboolean {
        (*static_cast<std::function<void()>*>(datos))();
        return G_SOURCE_REMOVE;
      },
      caja, [](gpointer datos) { delete static_cast<std::function<void()>*>(datos); });
}

}  // namespace marco::gtk
