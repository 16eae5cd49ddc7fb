// Turns web folders into C++ source: compressed files, a lookup table and script hashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel::incrustar {

struct ArchivoFuente {
  std::string ruta;       // "/" + path relative to its folder, with "/" separators
  std::string contenido;  // the bytes as served
};

// True for the files the policy treats as scripts.
bool es_script(std::string_view ruta);

// The text with CRLF and lone CR turned into LF, as an HTML parser sees a script.
std::string con_fin_de_linea_lf(std::string_view texto);

// "'sha256-" + Base64(SHA-256 of the LF-normalised text) + "'".
std::string hash_de_script(std::string_view texto);

// Brotli at its highest quality.
std::string comprimir(std::string_view datos);

// The open-addressed table: one slot per power of two at least twice the file count, each the
// index of a file or kHuecoVacio. Linear probing from hash_de_ruta & (size - 1).
inline constexpr std::uint32_t kHuecoVacio = 0xffffffffu;
std::vector<std::uint32_t> tabla_de_busqueda(const std::vector<ArchivoFuente>& archivos);

// The C++ source of `zavel::configuracion::recursos_incrustados()`. Files must have distinct paths.
std::string fuente_generada(const std::vector<ArchivoFuente>& archivos);

}  // namespace zavel::incrustar
