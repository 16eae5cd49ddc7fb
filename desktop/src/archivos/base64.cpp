#include "archivos/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace zavel::archivos {

namespace {
// EVP_EncodeBlock takes an int length; chunks that are a multiple of 3 join without padding.
constexpr std::size_t kTrozo = 3 * (std::size_t{1} << 24);
}  // namespace

void anexar_base64(std::string& destino, std::span<const std::uint8_t> bytes) {
  std::size_t escrito = destino.size();
  destino.resize(escrito + largo_base64(bytes.size()));
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kTrozo);
    // Writes a terminating NUL after its output: it lands on the next chunk's first byte or on
    // the string's own terminator.
    const int salida = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(destino.data() + escrito),
                                       bytes.data(), static_cast<int>(n));
    escrito += static_cast<std::size_t>(salida);
    bytes = bytes.subspan(n);
  }
}

}  // namespace zavel::archivos
