// What the GTK native services need from the GTK application. Internal to the backend.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "marco/aplicacion.hpp"

namespace marco::gtk {

// The native window with this label, or null. Main thread only.
GtkWindow* ventana_nativa(Aplicacion& app, std::string_view etiqueta);

// Runs f on the main thread and returns at once. Any thread.
void en_hilo_principal(std::function<void()> f);

}  // namespace marco::gtk
