// Reaches what only a fault can reach: this test program's operator new fails once on request.
#pragma once

namespace prueba {

// The next allocation on this thread throws std::bad_alloc; later ones are served again.
void fallar_la_proxima_asignacion();

}  // namespace prueba
