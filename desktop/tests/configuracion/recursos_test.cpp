/*
 * Checks the embedded web resources against the source folders on disk. Each file must be found by
 * its exact path and must Brotli-decompress to the bytes on disk, with the marker in HTML files
 * replaced by the meta policy. Near-miss paths must not be found. The script hash table must equal
 * hashes computed here independently with OpenSSL. The start document must carry the meta policy
 * and no inline code. `archivos_en_disco` walks the folders named in `ZAVEL_CARPETAS_WEB`, which
 * are separated by '|'.
 */
#include "configuracion/recursos.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "configuracion/politica.hpp"

namespace fs = std::filesystem;

namespace {

// The files of the embedded folders, read from the source tree: path -> bytes.
std::map<std::string, std::string> archivos_en_disco() {
  std::map<std::string, std::string> archivos;
  std::string carpetas = ZAVEL_CARPETAS_WEB;
  std::size_t inicio = 0;
  // The `<=` lets the last folder be read, whether it follows a final '|' or the string has no '|'
  // at all.
  while (inicio <= carpetas.size()) {
    auto fin = carpetas.find('|', inicio);
    if (fin == std::string::npos) fin = carpetas.size();
    const fs::path raiz = carpetas.substr(inicio, fin - inicio);
    for (const auto& e : fs::recursive_directory_iterator(raiz)) {
      if (!e.is_regular_file()) continue;
      std::ifstream f(e.path(), std::ios::binary);
      // Keys are "/" followed by the relative path with forward slashes, such as "/index.html",
      // matching the lookup form. If two folders hold the same relative path, the later one
      // overwrites the earlier.
      archivos["/" + fs::relative(e.path(), raiz).generic_string()] =
          std::string(std::istreambuf_iterator<char>(f), {});
    }
    inicio = fin + 1;
  }
  return archivos;
}

std::string descomprimir(std::string_view comprimido) {
  BrotliDecoderState* estado = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string salida;
  std::size_t entrada_libre = comprimido.size();
  auto* entrada = reinterpret_cast<const std::uint8_t*>(comprimido.data());
  BrotliDecoderResult r;
  // Each pass decodes into a 4096-byte block and appends the used part, `sizeof bloque - libre`.
  // The loop repeats while the decoder reports that its output is full.
  do {
    std::uint8_t bloque[4096];
    std::size_t libre = sizeof bloque;
    std::uint8_t* siguiente = bloque;
    r = BrotliDecoderDecompressStream(estado, &entrada_libre, &entrada, &libre, &siguiente,
                                      nullptr);
    salida.append(reinterpret_cast<char*>(bloque), sizeof bloque - libre);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(estado);
  // Any other result fails, including needs-more-input for truncated data.
  EXPECT_EQ(r, BROTLI_DECODER_RESULT_SUCCESS);
  return salida;
}

// Written apart from the generator: CRLF and lone CR to LF, SHA-256, Base64.
std::string hash_independiente(std::string texto) {
  std::string lf;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // The CR of a CRLF pair is dropped and a lone CR becomes LF. For example, "a\r\nb\rc" becomes
    // "a\nb\nc".
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
    lf += texto[i] == '\r' ? '\n' : texto[i];
  }
  unsigned char resumen[32];
  unsigned int n = 0;
  EVP_Digest(lf.data(), lf.size(), resumen, &n, EVP_sha256(), nullptr);
  unsigned char b64[64];
  // A 32-byte digest encodes to 44 Base64 characters. Adding "'sha256-" (8) and the closing "'"
  // (1) gives 53.
  const int largo = EVP_EncodeBlock(b64, resumen, 32);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), largo) + "'";
}

}  // namespace

TEST(Recursos, CadaArchivoSeEncuentraPorSuRutaExactaConSusBytes) {
  const auto r = zavel::configuracion::recursos_incrustados();
  const auto disco = archivos_en_disco();
  ASSERT_NE(r.buscar, nullptr);
  ASSERT_FALSE(disco.empty());
  EXPECT_EQ(r.archivos.size(), disco.size());
  for (const auto& [ruta, bytes] : disco) {
    const auto* a = r.buscar(ruta);
    ASSERT_NE(a, nullptr) << ruta;
    EXPECT_EQ(a->ruta, ruta);
    std::string esperado = bytes;
    if (ruta.ends_with(".html")) {
      const std::string marca = "@ZAVEL_POLITICA_META@";
      // Every marker is replaced. The search restarts from the start, which finds the next marker
      // because the replacement text contains none.
      for (auto i = esperado.find(marca); i != std::string::npos; i = esperado.find(marca)) {
        esperado.replace(i, marca.size(), zavel::configuracion::politica_meta());
      }
    }
    EXPECT_EQ(descomprimir(a->comprimido), esperado) << ruta;
  }
  // `buscar` returns a pointer into `r.archivos` itself, not a copy.
  for (const auto& a : r.archivos) EXPECT_EQ(r.buscar(a.ruta), &a);
}

TEST(Recursos, LasRutasAusentesNoSeEncuentran) {
  const auto r = zavel::configuracion::recursos_incrustados();
  using namespace std::string_view_literals;
  for (std::string_view ruta : std::initializer_list<std::string_view>{
           "", "/", "index.html", "/INDEX.HTML", "/index.html/", "//index.html", "/index.htm",
           "/index.html ", "/no-existe.js", "/./index.html", "/index.html\0"sv}) {
    EXPECT_EQ(r.buscar(ruta), nullptr) << ruta;
  }
}

TEST(Recursos, UnHashPorScriptIgualAlCalculadoAparte) {
  const auto r = zavel::configuracion::recursos_incrustados();
  std::multiset<std::string> esperados;
  for (const auto& [ruta, bytes] : archivos_en_disco()) {
    if (ruta.ends_with(".js") || ruta.ends_with(".mjs"))
      esperados.insert(hash_independiente(bytes));
  }
  ASSERT_FALSE(esperados.empty());
  // Multisets are used so that two scripts with identical content, and therefore equal hashes, are
  // both counted.
  const std::multiset<std::string> tabla(r.hashes_de_scripts.begin(), r.hashes_de_scripts.end());
  EXPECT_EQ(tabla, esperados);
  // Every entry has the 53-character quoted form built by `hash_independiente`.
  for (auto h : r.hashes_de_scripts) EXPECT_EQ(h.size(), 53u);
}

TEST(Recursos, MapaPorDocumentoConIndexVacio) {
  const auto r = zavel::configuracion::recursos_incrustados();
  ASSERT_EQ(r.por_documento.size(), 1u);
  ASSERT_TRUE(r.por_documento.contains("/index.html"));
  // "/index.html" is the only document, and its map entry is empty.
  EXPECT_TRUE(r.por_documento.at("/index.html").empty());
}

TEST(Recursos, ElDocumentoDeInicioLlevaLaPoliticaMetaYNadaEnLinea) {
  const auto r = zavel::configuracion::recursos_incrustados();
  const auto* index = r.buscar("/index.html");
  ASSERT_NE(index, nullptr);
  const auto html = descomprimir(index->comprimido);
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                      zavel::configuracion::politica_meta() + "\">"),
            std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<style"), std::string::npos);
  EXPECT_EQ(html.find("style="), std::string::npos);
  // Inline event-handler attributes, such as " onclick=", must not appear.
  EXPECT_FALSE(std::regex_search(html, std::regex("\\son[a-z]+\\s*=")));
  // The script and the style it loads are embedded.
  EXPECT_NE(r.buscar("/zavel.js"), nullptr);
  EXPECT_NE(r.buscar("/zavel.css"), nullptr);
}
