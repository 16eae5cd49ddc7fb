#include "navegacion.hpp"

#include <algorithm>
#include <cctype>

namespace marco {

namespace {

// Lowers byte by byte through unsigned char; bytes past ASCII are left to the C locale's tolower.
std::string minusculas(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool es_web(std::string_view origen) {
  return origen.starts_with("http://") || origen.starts_with("https://");
}

}  // namespace

std::string origen_de(std::string_view uri) {
  const auto sep = uri.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  const std::string_view esquema = uri.substr(0, sep);
  for (char c : esquema) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  std::string_view autoridad = uri.substr(sep + 3);
  autoridad = autoridad.substr(0, autoridad.find_first_of("/?#"));
  // User and password are no part of the origin.
  if (auto arroba = autoridad.rfind('@'); arroba != std::string_view::npos)
    autoridad.remove_prefix(arroba + 1);
  if (autoridad.empty()) return {};
  return minusculas(esquema) + "://" + minusculas(autoridad);
}

bool es_de(std::string_view uri, const std::vector<std::string>& origenes) {
  const std::string o = origen_de(uri);
  return !o.empty() && std::find(origenes.begin(), origenes.end(), o) != origenes.end();
}

std::vector<std::string> origenes_de_marcos(std::string_view politica) {
  std::vector<std::string> r;
  std::size_t inicio = 0;
  while (inicio < politica.size()) {
    auto fin = politica.find(';', inicio);
    if (fin == std::string_view::npos) fin = politica.size();
    std::string_view directiva = politica.substr(inicio, fin - inicio);
    inicio = fin + 1;
    while (!directiva.empty() && directiva.front() == ' ') directiva.remove_prefix(1);
    if (!directiva.starts_with("frame-src ")) continue;
    std::size_t p = 0;
    while (p < directiva.size()) {
      auto q = directiva.find(' ', p);
      if (q == std::string_view::npos) q = directiva.size();
      const std::string_view fuente = directiva.substr(p, q - p);
      if (es_web(fuente)) {
        if (auto o = origen_de(fuente); !o.empty()) r.push_back(std::move(o));
      }
      p = q + 1;
    }
  }
  return r;
}

std::string origen_de_desarrollo(std::string_view url) {
  std::string origen = origen_de(url);
  // Whitespace anywhere in the address, or any scheme other than http, rejects it.
  if (!origen.starts_with("http://") || url.find_first_of(" \t\r\n") != std::string_view::npos)
    return {};
  std::string_view anfitrion = std::string_view(origen).substr(7);
  if (anfitrion.starts_with("[::1]")) {
    anfitrion.remove_prefix(5);
  } else {
    // With no colon, npos makes the name the whole host.
    const auto puerto = anfitrion.rfind(':');
    const std::string_view nombre = anfitrion.substr(0, puerto);
    bool loopback = nombre == "localhost";
    if (!loopback && nombre.starts_with("127.")) {
      int partes = 2;  // "127" and the first after it
      bool cifras = true;
      for (char c : nombre.substr(4)) {
        if (c == '.') {
          ++partes;
        } else if (c < '0' || c > '9') {
          cifras = false;
        }
      }
      loopback = cifras && partes == 4 && nombre.back() != '.' &&
                 nombre.find("..") == std::string_view::npos;
    }
    if (!loopback) return {};
    anfitrion.remove_prefix(nombre.size());
  }
  // What is left is the port, if any.
  if (!anfitrion.empty()) {
    // The port must be a colon and 1 to 5 digits: ":5173" passes, while ":" and ":123456" are
    // refused.
    if (anfitrion.front() != ':' || anfitrion.size() < 2 || anfitrion.size() > 6) return {};
    for (char c : anfitrion.substr(1)) {
      if (c < '0' || c > '9') return {};
    }
  }
  return origen;
}

// A new-window request never stays in the window. Own-origin addresses are then refused rather
// than sent to the browser, other http(s) addresses go to the browser, and non-web schemes are
// refused.
Navegacion decidir_navegacion(std::string_view uri, bool ventana_nueva,
                              const OrigenesDeLaVentana& origenes) {
  const std::string origen = origen_de(uri);
  const bool propio = es_de(uri, origenes.propios);
  if (!ventana_nueva && (propio || es_de(uri, origenes.en_marcos))) return Navegacion::permitir;
  if (!propio && es_web(origen)) return Navegacion::al_navegador;
  return Navegacion::rechazar;
}

}  // namespace marco
