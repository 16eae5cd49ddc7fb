/*
 * Decides from the text alone whether a name may be a project file. nombre_de_proyecto runs the
 * cheap tests first: the manifest, length, leading dot, separators, parent steps and colons. It
 * then calls es_control, splits the name at its last dot with extension_de, matches the extension
 * against the fixed list, and checks each byte of the stem with es_caracter_de_nombre.
 */
#include "archivos/nombre_de_proyecto.hpp"

#include <array>

namespace zavel::archivos {

namespace {

// Grouped by length, tested in this order; byte for byte, case-sensitive.
constexpr std::array<std::string_view, 8> kExtensiones{"R",   "py",   "md",    "csv",
                                                       "txt", "json", "zavel", "Rproj"};

}  // namespace

bool es_control(std::string_view texto) noexcept {
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto b = static_cast<unsigned char>(texto[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080..U+009F: C2 followed by 80..9F.
    if (b == 0xC2 && i + 1 < texto.size()) {
      const auto c = static_cast<unsigned char>(texto[i + 1]);
      if (c >= 0x80 && c <= 0x9F) return true;
    }
  }
  return false;
}

std::optional<Extension> extension_de(std::string_view nombre) noexcept {
  const auto punto = nombre.rfind('.');
  if (punto == std::string_view::npos) return std::nullopt;
  return Extension{nombre.substr(0, punto), nombre.substr(punto + 1)};
}

bool es_caracter_de_nombre(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_';
}

bool nombre_de_proyecto(std::string_view nombre) noexcept {
  // The manifest is let through here, before the leading-dot test would refuse it.
  if (nombre == kManifiesto) return true;
  if (nombre.empty() || nombre.size() > kLargoMaximoDeNombre) return false;
  if (nombre.front() == '.') return false;
  if (nombre.find('/') != std::string_view::npos || nombre.find('\\') != std::string_view::npos ||
      nombre.find("..") != std::string_view::npos || nombre.find(':') != std::string_view::npos) {
    return false;
  }
  if (es_control(nombre)) return false;
  const auto partes = extension_de(nombre);
  if (!partes || partes->tallo.empty()) return false;
  const auto ext = partes->extension;
  if (ext.empty() || ext.size() > 5) return false;
  bool conocida = false;
  for (auto e : kExtensiones) {
    if (e == ext) {
      conocida = true;
      break;
    }
  }
  if (!conocida) return false;
  // For example, "mi plan.zavel" passes, while "a.b.csv" fails here because its stem "a.b" holds a
  // dot.
  for (char c : partes->tallo) {
    if (!es_caracter_de_nombre(c)) return false;
  }
  return true;
}

}  // namespace zavel::archivos
