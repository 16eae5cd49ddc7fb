// UTF-8 checks and repair: every ill-formed sequence becomes U+FFFD, one per maximal subpart.
#pragma once

#include <string>
#include <string_view>

namespace nucleo {

bool es_utf8_valido(std::string_view bytes);

// Appends `bytes` to `destino` with each maximal ill-formed subpart replaced by U+FFFD.
void anexar_utf8_reparado(std::string& destino, std::string_view bytes);

inline std::string utf8_reparado(std::string_view bytes) {
  std::string texto;
  anexar_utf8_reparado(texto, bytes);
  return texto;
}

}  // namespace nucleo
