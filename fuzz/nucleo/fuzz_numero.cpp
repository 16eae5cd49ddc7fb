// The number test against the C library: a text passes exactly when it matches the grammar and
// strtod (correctly rounded in glibc, C locale) gives a finite value, and the values agree bit
// for bit, the sign of zero included.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nucleo/perfil.hpp"

namespace {

bool gramatica(const std::string& t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digitos = false, punto = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digitos = true;
    } else if (t[i] == '.' && !punto) {
      punto = true;
    } else {
      break;
    }
  }
  if (!digitos) return false;
  if (i == t.size()) return true;
  if (t[i] != 'e' && t[i] != 'E') return false;
  ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tam) {
  const std::string texto(reinterpret_cast<const char*>(datos), tam);
  const auto r = nucleo::leer_numero(texto);
  bool esperado = false;
  double valor = 0;
  if (gramatica(texto)) {
    errno = 0;
    valor = std::strtod(texto.c_str(), nullptr);
    esperado = std::isfinite(valor);
  }
  if (r.has_value() != esperado) std::abort();
  if (r && std::memcmp(&*r, &valor, sizeof valor) != 0) std::abort();
  return 0;
}
