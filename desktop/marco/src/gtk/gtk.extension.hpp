// The web process extension that takes large replies by shared memory. Internal to the backend.
#pragma once

#include <webkit2/webkit2.h>

namespace marco::gtk {

// Points the context's web processes at the extension's folder, beside the executable. Without
// it, large replies still arrive, through the engine's messages. Main thread, before the
// context starts a web process.
void cargar_extension(WebKitWebContext* contexto);

}  // namespace marco::gtk
