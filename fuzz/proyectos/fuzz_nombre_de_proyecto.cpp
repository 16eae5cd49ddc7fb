// Fuzzes the project file-name rule against an independent statement of it, and checks that
// every accepted name joined to a folder names a direct child of that folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "archivos/nombre_de_proyecto.hpp"

namespace {

bool de_la_lista(std::string_view ext) {
  for (std::string_view e : {"R", "py", "md", "csv", "txt", "json", "zavel", "Rproj"}) {
    if (e == ext) return true;
  }
  return false;
}

// One dot, a non-empty stem of ASCII letters, digits, space, '-' and '_', a listed extension,
// at most 128 bytes; or the manifest exactly.
bool referencia(std::string_view n) {
  if (n == ".zavel-manifiesto.json") return true;
  if (n.size() > 128) return false;
  std::size_t puntos = 0, punto = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (n[i] == '.') {
      ++puntos;
      punto = i;
    }
  }
  if (puntos != 1 || punto == 0) return false;
  for (std::size_t i = 0; i < punto; ++i) {
    const unsigned char c = static_cast<unsigned char>(n[i]);
    const bool bien = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '-' || c == '_';
    if (!bien) return false;
  }
  return de_la_lista(n.substr(punto + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  const std::string_view nombre(reinterpret_cast<const char*>(datos), tamano);
  const bool acepta = zavel::archivos::nombre_de_proyecto(nombre);
  if (acepta != referencia(nombre)) __builtin_trap();
  if (acepta) {
    const std::filesystem::path carpeta = "/carpeta/del/proyecto";
    const auto unida = (carpeta / std::string(nombre)).lexically_normal();
    if (unida.parent_path() != carpeta || unida.filename() != std::string(nombre)) {
      __builtin_trap();
    }
  }
  return 0;
}
