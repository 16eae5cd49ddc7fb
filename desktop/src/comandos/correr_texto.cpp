#include "comandos/correr_texto.hpp"

#include <algorithm>
#include <cstdint>

#include "comandos/correr_interpretes.hpp"
#include "nucleo/utf8.hpp"

namespace zavel::comandos {

namespace {

constexpr std::string_view kNotaDeRecorte = "\n… (salida recortada por Zavel)";
static_assert(kNotaDeRecorte.size() == 33);

}  // namespace

void BufferAcotado::agregar(std::string_view trozo) {
  const std::size_t cabe = std::min(trozo.size(), capacidad_ - datos_.size());
  if (cabe < trozo.size()) desbordado_ = true;
  if (cabe == 0) return;
  // Grow by doubling but never past the capacity, so a small output stays small and a large
  // one ends at exactly the capacity.
  const std::size_t necesario = datos_.size() + cabe;
  if (necesario > datos_.capacity()) {
    datos_.reserve(std::min(capacidad_, std::max(necesario, datos_.capacity() * 2)));
  }
  datos_.append(trozo.data(), cabe);
}

std::size_t retenido_por_flujo() { return CORRER_SALIDA_MAX + 4; }

void decodificar_utf8(std::string_view bytes, std::string& destino) {
  // The same repair as the data reader: one U+FFFD per maximal ill-formed subpart.
  nucleo::anexar_utf8_reparado(destino, bytes);
}

TextoDeSalida componer_salida(std::string_view salida, std::string_view error) {
  TextoDeSalida r;
  r.texto.reserve(std::min(salida.size() + error.size(), CORRER_SALIDA_MAX + 8));
  decodificar_utf8(salida, r.texto);
  decodificar_utf8(error, r.texto);
  if (r.texto.size() <= CORRER_SALIDA_MAX) return r;
  std::size_t corte = CORRER_SALIDA_MAX;
  // The decoded text is valid UTF-8: step back over continuation bytes to a character start.
  while (corte > 0 && (static_cast<std::uint8_t>(r.texto[corte]) & 0xC0) == 0x80) --corte;
  r.texto.resize(corte);
  r.texto.append(kNotaDeRecorte);
  r.recortada = true;
  return r;
}

}  // namespace zavel::comandos
