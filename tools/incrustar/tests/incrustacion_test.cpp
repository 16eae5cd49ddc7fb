/*
 * Checks the embedding helpers against separate computations. Script hashes are compared with
 * SHA-256 taken directly over the expected LF text, compression is checked by a Brotli round-trip,
 * es_script by its suffixes, and tabla_de_busqueda by repeating the generated lookup's probe loop
 * over the returned table.
 */
#include "incrustacion.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <stdexcept>

#include "hash_de_ruta.hpp"

using namespace zavel::incrustar;

namespace {

// Hashes the bytes exactly as given, with no line-ending change, so each case must pass its
// already-normalised text.
std::string sha256_base64(std::string_view texto) {
  unsigned char resumen[32];
  unsigned int largo = 0;
  EVP_Digest(texto.data(), texto.size(), resumen, &largo, EVP_sha256(), nullptr);
  unsigned char b64[64];
  const int n = EVP_EncodeBlock(b64, resumen, static_cast<int>(largo));
  return std::string(reinterpret_cast<char*>(b64), n);
}

std::string descomprimir(std::string_view comprimido, std::size_t largo_original) {
  // The extra byte lets an output one byte longer than the original fit and reach the comparison,
  // where it fails, instead of failing inside the decoder.
  std::string salida(largo_original + 1, '\0');
  std::size_t largo = salida.size();
  const auto r = BrotliDecoderDecompress(comprimido.size(),
                                         reinterpret_cast<const std::uint8_t*>(comprimido.data()),
                                         &largo, reinterpret_cast<std::uint8_t*>(salida.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS) throw std::runtime_error("brotli decode failed");
  salida.resize(largo);
  return salida;
}

}  // namespace

TEST(HashDeScript, SeTomaSobreElTextoConFinesDeLineaLf) {
  const struct {
    std::string texto, lf;
  } casos[] = {
      {"", ""},
      {"a\nb\n", "a\nb\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\nb\n"},
      {"a\r\r\nb", "a\n\nb"},
      {"x = '\xc3\xb1';\r\n", "x = '\xc3\xb1';\n"},
  };
  // Each case is traced by hand. For instance, "a\r\r\nb" is a lone CR that becomes LF, then a
  // CRLF that becomes one LF, giving "a\n\nb".
  for (const auto& c : casos) {
    EXPECT_EQ(con_fin_de_linea_lf(c.texto), c.lf);
    const auto h = hash_de_script(c.texto);
    EXPECT_EQ(h, "'sha256-" + sha256_base64(c.lf) + "'") << c.texto;
    // 53 is the 8 bytes of "'sha256-", plus 44 Base64 characters for the 32-byte digest (11 groups
    // of 4), plus the closing quote.
    EXPECT_EQ(h.size(), 53u);
  }
}

TEST(Comprimir, LosBytesVuelvenIguales) {
  std::mt19937 azar(12345);
  // The cases are the empty input, short text, very repetitive text, and 70000 pseudo-random bytes
  // that barely compress and so test the output bound.
  std::string binario(70000, '\0');
  for (auto& c : binario) c = static_cast<char>(azar());
  for (const std::string& datos :
       {std::string(), std::string("<!doctype html>\n"), std::string(100000, 'z'), binario}) {
    EXPECT_EQ(descomprimir(comprimir(datos), datos.size()), datos);
  }
}

TEST(EsScript, SoloJsYMjs) {
  EXPECT_TRUE(es_script("/zavel.js"));
  EXPECT_TRUE(es_script("/a/b.mjs"));
  EXPECT_FALSE(es_script("/zavel.json"));
  EXPECT_FALSE(es_script("/index.html"));
  EXPECT_FALSE(es_script("/js"));
}

TEST(TablaDeBusqueda, CadaRutaSeEncuentraPorSondeoYLasAusentesNo) {
  std::vector<ArchivoFuente> archivos;
  // For 300 files the size starts at 2 and doubles until it reaches at least 600, giving 1024.
  for (int i = 0; i < 300; ++i) archivos.push_back({"/a/" + std::to_string(i) + ".js", ""});
  const auto tabla = tabla_de_busqueda(archivos);
  ASSERT_GE(tabla.size(), 2 * archivos.size());
  // A power of two has a single bit set, so clearing its lowest bit leaves 0.
  ASSERT_EQ(tabla.size() & (tabla.size() - 1), 0u);
  auto buscar = [&](std::string_view ruta) -> long {
    for (std::size_t h = hash_de_ruta(ruta) & (tabla.size() - 1);;
         h = (h + 1) & (tabla.size() - 1)) {
      if (tabla[h] == kHuecoVacio) return -1;
      if (archivos[tabla[h]].ruta == ruta) return tabla[h];
    }
  };
  for (std::size_t i = 0; i < archivos.size(); ++i) EXPECT_EQ(buscar(archivos[i].ruta), long(i));
  // Each absent path differs from a present one only by a leading slash, case, a trailing slash or
  // being empty. The probe ends because at least half the slots stay empty.
  for (auto ausente : {"/a/300.js", "a/1.js", "/A/1.js", "/a/1.js/", ""}) {
    EXPECT_EQ(buscar(ausente), -1) << ausente;
  }
}

TEST(TablaDeBusqueda, UnaRutaRepetidaEsUnError) {
  // The second "/x" meets the first on its probe chain, and that throws before any slot is written
  // for it.
  EXPECT_THROW(tabla_de_busqueda({{"/x", "1"}, {"/y", ""}, {"/x", "2"}}), std::runtime_error);
}

TEST(TablaDeBusqueda, SinArchivosTodoEstaVacio) {
  // Even with no files the table has two empty slots, so a probe stops at its first slot.
  const auto tabla = tabla_de_busqueda({});
  ASSERT_FALSE(tabla.empty());
  for (auto h : tabla) EXPECT_EQ(h, kHuecoVacio);
}
