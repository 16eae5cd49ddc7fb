#include "nucleo/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace nucleo {
namespace {

// Length of the well-formed sequence at p (1..4), or 0 when ill-formed; `parte` gets the length
// of the maximal subpart to replace in that case (at least 1).
std::size_t secuencia(const unsigned char* p, std::size_t resto, std::size_t& parte) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    return 1;
  }
  std::size_t largo;
  unsigned char bajo = 0x80, alto = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    largo = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    largo = 3;
    if (b == 0xE0) bajo = 0xA0;
    if (b == 0xED) alto = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    largo = 4;
    if (b == 0xF0) bajo = 0x90;
    if (b == 0xF4) alto = 0x8F;
  } else {
    parte = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < largo; ++i) {
    if (i >= resto) {
      break;
    }
    const unsigned char c = p[i];
    const bool bien = i == 1 ? (c >= bajo && c <= alto) : (c >= 0x80 && c <= 0xBF);
    if (!bien) {
      break;
    }
  }
  if (i == largo) {
    return largo;
  }
  parte = i;
  return 0;
}

bool todo_ascii(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ULL) {
      return false;
    }
  }
  for (; i < n; ++i) {
    if (p[i] & 0x80) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool es_utf8_valido(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (todo_ascii(p, n)) {
    return true;
  }
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, 16 bytes at a time, between the multi-byte characters.
    if (i + 16 <= n && todo_ascii(p + i, 16)) {
      i += 16;
      continue;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t parte = 0;
    const std::size_t largo = secuencia(p + i, n - i, parte);
    if (largo == 0) {
      return false;
    }
    i += largo;
  }
  return true;
}

bool ValidadorUtf8::revisar(std::string_view trozo) {
  const auto* p = reinterpret_cast<const unsigned char*>(trozo.data());
  std::size_t n = trozo.size();
  std::size_t i = 0;
  if (pendientes_ > 0) {
    const std::size_t previos = pendientes_;
    // The character begun in the last piece, finished with this one's first bytes.
    unsigned char juntos[4];
    std::memcpy(juntos, cola_, pendientes_);
    std::size_t k = pendientes_;
    while (k < 4 && i < n) juntos[k++] = p[i++];
    std::size_t parte = 0;
    const std::size_t largo = secuencia(juntos, k, parte);
    if (largo == 0 && parte == k) {
      std::memcpy(cola_, juntos, k);  // still unfinished
      pendientes_ = static_cast<std::uint8_t>(k);
      return true;
    }
    pendientes_ = 0;
    if (largo == 0) return false;
    i = largo - previos;  // this piece's bytes that the character took
  }
  // A character cut at the end waits for the next piece.
  if (n > i && p[n - 1] >= 0x80) {
    std::size_t s = n - 1;
    while (s > i && s + 4 > n && (p[s] & 0xC0) == 0x80) --s;
    std::size_t parte = 0;
    if (p[s] >= 0xC0 && secuencia(p + s, n - s, parte) == 0 && parte == n - s) {
      std::memcpy(cola_, p + s, n - s);
      pendientes_ = static_cast<std::uint8_t>(n - s);
      n = s;
    }
  }
  return es_utf8_valido(std::string_view(trozo.data() + i, n - i));
}

void anexar_utf8_reparado(std::string& destino, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::size_t inicio_valido = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t parte = 0;
    const std::size_t largo = secuencia(p + i, n - i, parte);
    if (largo != 0) {
      i += largo;
      continue;
    }
    destino.append(bytes.data() + inicio_valido, i - inicio_valido);
    destino.append("\xEF\xBF\xBD");
    i += parte;
    inicio_valido = i;
  }
  destino.append(bytes.data() + inicio_valido, n - inicio_valido);
}

}  // namespace nucleo
