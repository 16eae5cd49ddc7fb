#include "incrustacion.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <cstdio>
#include <stdexcept>

#include "hash_de_ruta.hpp"

namespace zavel::incrustar {

namespace {

bool termina_en(std::string_view texto, std::string_view fin) {
  return texto.size() >= fin.size() && texto.substr(texto.size() - fin.size()) == fin;
}

// A C++ string literal body for arbitrary bytes. Octal escapes are always three digits, so a
// digit that follows one is never taken into it.
void escribir_literal(std::string& salida, std::string_view bytes) {
  constexpr std::size_t kPorLinea = 96;
  salida += '"';
  std::size_t en_linea = 0;
  for (unsigned char c : bytes) {
    if (en_linea >= kPorLinea) {
      salida += "\"\n    \"";
      en_linea = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      salida += static_cast<char>(c);
      en_linea += 1;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      salida += escape;
      en_linea += 4;
    }
  }
  salida += '"';
}

}  // namespace

bool es_script(std::string_view ruta) {
  return termina_en(ruta, ".js") || termina_en(ruta, ".mjs");
}

std::string con_fin_de_linea_lf(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r') {
      salida += '\n';
      if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      salida += texto[i];
    }
  }
  return salida;
}

std::string hash_de_script(std::string_view texto) {
  const std::string lf = con_fin_de_linea_lf(texto);
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_Digest(lf.data(), lf.size(), resumen, &largo, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(base64, resumen, static_cast<int>(largo));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64), n) + "'";
}

std::string comprimir(std::string_view datos) {
  std::string salida(BrotliEncoderMaxCompressedSize(datos.size()), '\0');
  if (salida.empty()) salida.resize(16);  // the bound is 0 only for absurd sizes
  std::size_t largo = salida.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             datos.size(), reinterpret_cast<const std::uint8_t*>(datos.data()),
                             &largo, reinterpret_cast<std::uint8_t*>(salida.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  salida.resize(largo);
  return salida;
}

std::vector<std::uint32_t> tabla_de_busqueda(const std::vector<ArchivoFuente>& archivos) {
  std::size_t tamano = 2;
  while (tamano < 2 * archivos.size()) tamano *= 2;
  std::vector<std::uint32_t> tabla(tamano, kHuecoVacio);
  for (std::uint32_t i = 0; i < archivos.size(); ++i) {
    std::size_t hueco = hash_de_ruta(archivos[i].ruta) & (tamano - 1);
    while (tabla[hueco] != kHuecoVacio) {
      if (archivos[tabla[hueco]].ruta == archivos[i].ruta) {
        throw std::runtime_error("duplicate embedded path " + archivos[i].ruta);
      }
      hueco = (hueco + 1) & (tamano - 1);
    }
    tabla[hueco] = i;
  }
  return tabla;
}

std::string fuente_generada(const std::vector<ArchivoFuente>& archivos) {
  const auto tabla = tabla_de_busqueda(archivos);
  std::string s;
  s += "// Generated at build time from the web folders. Do not edit.\n";
  s += "#include <cstdint>\n#include <span>\n#include <string_view>\n\n";
  s += "#include \"configuracion/recursos.hpp\"\n#include \"hash_de_ruta.hpp\"\n\n";
  s += "namespace {\n\n";

  std::vector<std::string> hashes;
  if (archivos.empty()) {
    s += "constexpr std::span<const marco::ArchivoIncrustado> kArchivos{};\n\n";
  } else {
    s += "constexpr marco::ArchivoIncrustado kArchivos[] = {\n";
    for (const auto& a : archivos) {
      const std::string comprimido = comprimir(a.contenido);
      s += "  {std::string_view(";
      escribir_literal(s, a.ruta);
      s += ", " + std::to_string(a.ruta.size()) + "),\n   std::string_view(";
      escribir_literal(s, comprimido);
      s += ", " + std::to_string(comprimido.size()) + ")},\n";
      if (es_script(a.ruta)) hashes.push_back(hash_de_script(a.contenido));
    }
    s += "};\n\n";
  }

  if (hashes.empty()) {
    s += "constexpr std::span<const std::string_view> kHashes{};\n\n";
  } else {
    s += "constexpr std::string_view kHashes[] = {\n";
    for (const auto& h : hashes) s += "  \"" + h + "\",\n";
    s += "};\n\n";
  }

  s += "constexpr std::uint32_t kVacio = 0xffffffffu;\n";
  s += "constexpr std::uint32_t kTabla[" + std::to_string(tabla.size()) + "] = {";
  for (std::size_t i = 0; i < tabla.size(); ++i) {
    s += (i % 16 == 0) ? "\n  " : " ";
    s += tabla[i] == kHuecoVacio ? std::string("kVacio") : std::to_string(tabla[i]);
    s += ",";
  }
  s += "\n};\n\n";

  s += "const marco::ArchivoIncrustado* buscar(std::string_view ruta) {\n";
  s += "  constexpr std::size_t kMascara = std::size(kTabla) - 1;\n";
  s += "  for (std::size_t hueco = zavel::incrustar::hash_de_ruta(ruta) & kMascara;;\n";
  s += "       hueco = (hueco + 1) & kMascara) {\n";
  s += "    const std::uint32_t i = kTabla[hueco];\n";
  s += "    if (i == kVacio) return nullptr;\n";
  s += "    if (kArchivos[i].ruta == ruta) return &kArchivos[i];\n";
  s += "  }\n}\n\n";
  s += "}  // namespace\n\n";

  s += "marco::RecursosIncrustados zavel::configuracion::recursos_incrustados() {\n";
  s += "  marco::RecursosIncrustados r;\n";
  s += "  r.buscar = &buscar;\n";
  s += "  r.archivos = kArchivos;\n";
  s += "  r.hashes_de_scripts = kHashes;\n";
  s += "  r.por_documento[\"/index.html\"] = {};\n";
  s += "  return r;\n}\n";
  return s;
}

}  // namespace zavel::incrustar
