// Base64 of raw file bytes for the page: standard alphabet, "=" padding, one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zavel::archivos {

// 4 * ceil(n / 3).
constexpr std::size_t largo_base64(std::size_t n) { return (n + 2) / 3 * 4; }

// Appends the encoding of `bytes` to `destino`, growing it once to its final length.
void anexar_base64(std::string& destino, std::span<const std::uint8_t> bytes);

inline std::string codificar_base64(std::span<const std::uint8_t> bytes) {
  std::string texto;
  anexar_base64(texto, bytes);
  return texto;
}

}  // namespace zavel::archivos
