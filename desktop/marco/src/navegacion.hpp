// Where the window's page may go: the application's own origins stay in the window, other web
// addresses go to the system browser, anything else is refused. Internal to the framework;
// backend-neutral. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "marco/motor.hpp"  // OrigenesDeLaVentana

namespace marco {

enum class Navegacion { permitir, al_navegador, rechazar };

// "scheme://host[:port]" of an address with an authority, scheme and host in lower case;
// empty when it has none.
std::string origen_de(std::string_view uri);

// Whether the address belongs to one of these origins.
bool es_de(std::string_view uri, const std::vector<std::string>& origenes);

// The outside http(s) origins among the sources of the policy's frame-src directive.
std::vector<std::string> origenes_de_marcos(std::string_view politica);

// The origin of a development server address: plain http on the loopback host (localhost,
// 127.0.0.0/8 or [::1]); empty for any other address.
std::string origen_de_desarrollo(std::string_view url);

// What to do with a navigation of the window's page to `uri`; `ventana_nueva` when the page
// asked for a new window (a new window is never opened).
Navegacion decidir_navegacion(std::string_view uri, bool ventana_nueva,
                              const OrigenesDeLaVentana& origenes);

}  // namespace marco
