// URLs of the configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel::configuracion {

// The URL in its normalised form ("http://localhost:4180" -> "http://localhost:4180/"), or
// null when the text is not an absolute URL. Any thread.
std::optional<std::string> leer_url(std::string_view texto);

}  // namespace zavel::configuracion
