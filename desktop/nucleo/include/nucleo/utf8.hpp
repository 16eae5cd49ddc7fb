// UTF-8 checks and repair: every ill-formed sequence becomes U+FFFD, one per maximal subpart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nucleo {

bool es_utf8_valido(std::string_view bytes);

// Appends `bytes` to `destino` with each maximal ill-formed subpart replaced by U+FFFD.
void anexar_utf8_reparado(std::string& destino, std::string_view bytes);

// Checks a stream handed over in pieces cut anywhere, a character split between two pieces
// included. After a piece with an ill-formed sequence it starts afresh with the next one.
class ValidadorUtf8 {
 public:
  // False when the piece, after what the last one left unfinished, holds an ill-formed sequence.
  bool revisar(std::string_view trozo);
  // The last piece ended inside a character that no later piece has finished yet.
  bool pendiente() const { return pendientes_ > 0; }

 private:
  unsigned char cola_[4] = {};
  std::uint8_t pendientes_ = 0;
};

inline std::string utf8_reparado(std::string_view bytes) {
  std::string texto;
  anexar_utf8_reparado(texto, bytes);
  return texto;
}

}  // namespace nucleo
