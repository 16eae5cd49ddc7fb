// Semantic versions ("1.0.18", "2.1.0-rc.1+build.5").
#pragma once

#include <optional>
#include <string_view>

#include "marco/contexto.hpp"

namespace zavel::contexto {

// Null when the text is not a semantic version (numbers without leading zeros, non-empty
// dot-separated identifiers of [0-9A-Za-z-] after "-" and "+").
std::optional<marco::VersionSemantica> leer_version_semantica(std::string_view texto);

}  // namespace zavel::contexto
