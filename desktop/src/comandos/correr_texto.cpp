#include "comandos/correr_texto.hpp"

#include <algorithm>
#include <cstdint>

#include "comandos/correr_interpretes.hpp"

namespace zavel::comandos {

namespace {

constexpr std::string_view kReemplazo = "\xEF\xBF\xBD";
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
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::size_t valido_desde = 0;  // start of the run of valid bytes not yet copied
  auto copiar_valido = [&](std::size_t hasta) {
    destino.append(bytes.data() + valido_desde, hasta - valido_desde);
  };
  while (i < n) {
    const std::uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Lead byte: how many continuation bytes follow and the range of the first one (the
    // ranges exclude overlong forms, surrogates and values past U+10FFFF).
    int faltan = 0;
    std::uint8_t bajo = 0x80;
    std::uint8_t alto = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      faltan = 1;
    } else if (b == 0xE0) {
      faltan = 2;
      bajo = 0xA0;
    } else if (b == 0xED) {
      faltan = 2;
      alto = 0x9F;
    } else if (b >= 0xE1 && b <= 0xEF) {
      faltan = 2;
    } else if (b == 0xF0) {
      faltan = 3;
      bajo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      faltan = 3;
    } else if (b == 0xF4) {
      faltan = 3;
      alto = 0x8F;
    }
    std::size_t j = i + 1;
    int tenidos = 0;
    while (tenidos < faltan && j < n && s[j] >= bajo && s[j] <= alto) {
      bajo = 0x80;
      alto = 0xBF;
      ++j;
      ++tenidos;
    }
    if (faltan > 0 && tenidos == faltan) {
      i = j;
      continue;
    }
    // The lead and the continuation bytes that fitted form one maximal ill-formed subsequence.
    copiar_valido(i);
    destino.append(kReemplazo);
    i = (faltan == 0) ? i + 1 : j;
    valido_desde = i;
  }
  copiar_valido(n);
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
