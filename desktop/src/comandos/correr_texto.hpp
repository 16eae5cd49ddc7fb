// The output of a run as text: bounded capture, UTF-8 decoding and the cut of the reply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zavel::comandos {

// Keeps the first `capacidad` bytes of a stream and only counts the rest, so a script that
// writes gigabytes costs the shell no more than the reply can carry.
class BufferAcotado {
 public:
  explicit BufferAcotado(std::size_t capacidad) : capacidad_(capacidad) {}

  void agregar(std::string_view trozo);
  std::string_view datos() const { return datos_; }
  bool desbordado() const { return desbordado_; }

 private:
  std::size_t capacidad_;
  std::string datos_;
  bool desbordado_ = false;
};

// How much of each stream a run holds. Decoding never shortens text (a replaced sequence of
// 1-3 bytes becomes the 3 bytes of U+FFFD), so the first CORRER_SALIDA_MAX bytes of the reply
// come from at most that many bytes of either stream; each character starting there ends
// within 3 more bytes, and one further byte makes an overflowing stream decode to more than
// the cut, which is how the cut is noticed.
std::size_t retenido_por_flujo();

// Appends `bytes` to `destino` as UTF-8, each maximal ill-formed subsequence replaced by one
// U+FFFD.
void decodificar_utf8(std::string_view bytes, std::string& destino);

struct TextoDeSalida {
  std::string texto;
  bool recortada = false;
};

// Standard output then standard error, decoded and joined with no separator, cut to
// CORRER_SALIDA_MAX bytes at a character boundary with the note appended when longer.
TextoDeSalida componer_salida(std::string_view salida, std::string_view error);

}  // namespace zavel::comandos
