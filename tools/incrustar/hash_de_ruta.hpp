// The key of the embedded-file table: shared by the build-time generator and the lookup it emits.
#pragma once

#include <cstdint>
#include <string_view>

namespace zavel::incrustar {

// FNV-1a, 64 bits. The table is open-addressed, so the hash only has to spread paths well.
constexpr std::uint64_t hash_de_ruta(std::string_view ruta) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : ruta) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace zavel::incrustar
