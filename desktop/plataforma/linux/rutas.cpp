/*
 * Path helpers: a canonical form through realpath, a comparison key and the final component.
 */
#include "plataforma/rutas.hpp"

#include <climits>
#include <cstdlib>
#include <memory>

namespace plataforma {

namespace {

struct Liberar {
  void operator()(char* p) const { std::free(p); }
};

}  // namespace

std::optional<std::string> forma_canonica(const std::string& ruta) {
  // An embedded NUL would cut the C string short, so such a path is refused.
  if (ruta.empty() || ruta.find('\0') != std::string::npos) return std::nullopt;
  // Given null, realpath allocates the result with malloc, and Liberar frees it.
  const std::unique_ptr<char, Liberar> r(realpath(ruta.c_str(), nullptr));
  if (!r) return std::nullopt;
  return std::string(r.get());
}

std::string clave_de_ruta(std::string_view ruta, FormaDeRuta forma) {
  // The 'c' or 'r' prefix keeps canonical and raw keys apart. Repeated slashes collapse and a
  // trailing one drops, so "/a//b/" gives "r/a/b", while "/" stays "r/".
  std::string clave(1, forma == FormaDeRuta::canonica ? 'c' : 'r');
  clave.reserve(ruta.size() + 1);
  for (char c : ruta) {
    if (c == '/' && clave.size() > 1 && clave.back() == '/') continue;
    clave += c;
  }
  if (clave.size() > 2 && clave.back() == '/') clave.pop_back();
  return clave;
}

std::optional<std::string_view> componente_final(std::string_view ruta) {
  for (;;) {
    while (!ruta.empty() && ruta.back() == '/') ruta.remove_suffix(1);
    const std::size_t barra = ruta.rfind('/');
    const std::string_view ultimo = barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
    // A trailing "." is skipped, so "a/b/." gives "b". A lone ".", "..", or "/" gives no
    // component.
    if (ultimo == "." && barra != std::string_view::npos) {
      ruta = ruta.substr(0, barra);
      continue;
    }
    if (ultimo.empty() || ultimo == "." || ultimo == "..") return std::nullopt;
    return ultimo;
  }
}

}  // namespace plataforma
