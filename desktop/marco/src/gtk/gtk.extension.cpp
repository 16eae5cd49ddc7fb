/*
 * Sets the web context's extension folder to a fixed relative path under the executable's own
 * folder.
 */
#include "gtk.extension.hpp"

#include <string>

#include "plataforma/proceso_actual.hpp"

namespace marco::gtk {

void cargar_extension(WebKitWebContext* contexto) {
  const auto carpeta = plataforma::carpeta_del_ejecutable();
  // When the executable's folder is unknown, no folder is set.
  if (!carpeta) return;
  const std::string ruta = *carpeta + "/" MARCO_EXTENSION_RELATIVA;
  webkit_web_context_set_web_extensions_directory(contexto, ruta.c_str());
}

}  // namespace marco::gtk
