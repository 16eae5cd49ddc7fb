#include "marco/permisos.hpp"

namespace marco {

namespace {

constexpr std::string_view kPrefijoDeOperacion = "plugin:";

// One bracket class at the start of `patron` ("[abc]", "[a-z]", "[!x]"). Sets `largo` to its
// length; false when the class is not closed (the "[" is then an ordinary character).
bool clase_coincide(std::string_view patron, char c, std::size_t& largo, bool& coincide) {
  std::size_t i = 1;
  const bool negada = i < patron.size() && patron[i] == '!';
  if (negada) ++i;
  bool dentro = false;
  bool primero = true;
  for (; i < patron.size(); ++i) {
    if (patron[i] == ']' && !primero) {
      largo = i + 1;
      coincide = dentro != negada;
      return true;
    }
    primero = false;
    if (i + 2 < patron.size() && patron[i + 1] == '-' && patron[i + 2] != ']') {
      dentro = dentro || (patron[i] <= c && c <= patron[i + 2]);
      i += 2;
    } else {
      dentro = dentro || patron[i] == c;
    }
  }
  return false;
}

// Glob match of a whole label: "*" any run, "?" one character, "[...]" one of a class.
bool coincide_glob(std::string_view patron, std::string_view texto) {
  std::size_t p = 0, t = 0;
  std::size_t estrella = std::string_view::npos, tras_estrella = 0;
  while (t < texto.size()) {
    if (p < patron.size() && patron[p] == '*') {
      estrella = p++;
      tras_estrella = t;
      continue;
    }
    if (p < patron.size()) {
      std::size_t largo = 1;
      bool coincide = false;
      if (patron[p] == '?') {
        coincide = true;
      } else if (patron[p] == '[' && clase_coincide(patron.substr(p), texto[t], largo, coincide)) {
      } else {
        coincide = patron[p] == texto[t];
      }
      if (coincide) {
        p += largo;
        ++t;
        continue;
      }
    }
    if (estrella == std::string_view::npos) return false;
    p = estrella + 1;
    t = ++tras_estrella;
  }
  while (p < patron.size() && patron[p] == '*') ++p;
  return p == patron.size();
}

bool cubre(const Concesion& c, const Llamante& llamante) {
  // A remote grant would match the calling page's address, which no caller here carries.
  if (!c.local || !llamante.contenido_propio) return false;
  for (const auto& patron : c.ventanas) {
    if (coincide_glob(patron, llamante.ventana)) return true;
  }
  for (const auto& patron : c.webviews) {
    if (coincide_glob(patron, llamante.webview)) return true;
  }
  return false;
}

bool alguna_cubre(const std::map<std::string, std::vector<Concesion>>& tabla,
                  std::string_view clave, const Llamante& llamante) {
  const auto it = tabla.find(std::string(clave));
  if (it == tabla.end()) return false;
  for (const auto& c : it->second) {
    if (cubre(c, llamante)) return true;
  }
  return false;
}

}  // namespace

bool admitir_operacion(const ConjuntoDePermisos& permisos, std::string_view clave,
                       const Llamante& llamante) {
  // The application's own commands from its own content are not looked up unless the set asks.
  if (!clave.starts_with(kPrefijoDeOperacion) && llamante.contenido_propio &&
      !permisos.verificar_ordenes_de_la_app) {
    return true;
  }
  if (alguna_cubre(permisos.denegadas, clave, llamante)) return false;
  return alguna_cubre(permisos.permitidas, clave, llamante);
}

std::string texto_operacion_no_permitida(std::string_view clave) {
  return "Command " + std::string(clave) + " not allowed by the permission set";
}

}  // namespace marco
