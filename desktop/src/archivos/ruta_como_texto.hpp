// Paths as the page reads them: text, with every ill-formed sequence replaced.
#pragma once

#include <string>
#include <string_view>

namespace zavel::archivos {

// A path as text for the page: every ill-formed sequence becomes U+FFFD.
std::string ruta_como_texto(std::string_view ruta);

// The path's last component as text, or "" when it has none.
std::string nombre_de_ruta(std::string_view ruta);

}  // namespace zavel::archivos
