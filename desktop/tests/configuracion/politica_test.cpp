/*
 * Checks the Content Security Policy text. The header must match exactly, with its punctuation,
 * and the meta variant must drop `frame-ancestors`, which the standard ignores in a meta element.
 * The structured directive list is then checked source by source: outside sources must be bare
 * origins, only two may be plain http, and the attestation challenge comes last where it appears.
 * `partir` splits text on a separator and always keeps the final piece, so n separators give n + 1
 * parts.
 */
#include "configuracion/politica.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "configuracion/ajustes_de_compilacion.hpp"

using namespace zavel::configuracion;

namespace {

// For example, `partir("a; b", "; ")` gives {"a", "b"}. Text that ends with the separator gets an
// empty last part.
std::vector<std::string> partir(const std::string& texto, const std::string& separador) {
  std::vector<std::string> partes;
  std::size_t inicio = 0;
  while (true) {
    const auto fin = texto.find(separador, inicio);
    partes.push_back(texto.substr(inicio, fin - inicio));
    // When no separator is left, `fin` is npos, so the previous line took the rest of the text as
    // the last part.
    if (fin == std::string::npos) return partes;
    inicio = fin + separador.size();
  }
}

}  // namespace

TEST(Politica, TextoExactoDeLaCabecera) {
  using namespace ajustes;
  // The build settings are spliced in between the fixed sources, so this also pins the order of
  // the sources within each directive.
  const std::string esperada =
      "default-src 'none'; "
      "script-src 'self' " +
      std::string(kScriptsAtestacion) +
      "; "
      "script-src-attr 'none'; "
      "style-src 'self'; "
      "img-src 'self' data:; "
      "media-src 'self' blob:; "
      "font-src 'self'; "
      "connect-src 'self' ipc: http://ipc.localhost https://api.anthropic.com "
      "https://generativelanguage.googleapis.com https://api.openai.com https://api.deepseek.com "
      "http://localhost:11434 " +
      std::string(kBackendIa) + " " + std::string(kIdentidadAcceso) + " " +
      std::string(kIdentidadToken) + " " + std::string(kAtestacionToken) + " " +
      std::string(kAtestacionDesafio) +
      "; "
      "manifest-src 'self'; "
      "worker-src 'self'; "
      "object-src 'none'; "
      "base-uri 'none'; "
      "form-action 'none'; "
      "frame-ancestors 'none'; "
      "frame-src 'self' " +
      std::string(kAtestacionDesafio);
  EXPECT_EQ(politica_de_contenido(), esperada);
}

TEST(Politica, QuinceDirectivasUnidasSinSeparadorFinalNiEspaciosDobles) {
  const auto texto = politica_de_contenido();
  // 15 directives means 14 "; " separators.
  EXPECT_EQ(partir(texto, "; ").size(), 15u);
  EXPECT_EQ(texto.find("  "), std::string::npos);
  EXPECT_NE(texto.back(), ';');
  EXPECT_NE(texto.back(), ' ');
  EXPECT_EQ(texto.find(";;"), std::string::npos);
  // Every ";" is followed by exactly one space.
  EXPECT_EQ(partir(texto, ";").size(), 15u);
}

TEST(Politica, LaMetaEsLaCabeceraSinFrameAncestors) {
  const auto cabecera = politica_de_contenido();
  const auto meta = politica_meta();
  std::string esperada = cabecera;
  const std::string quitar = "frame-ancestors 'none'; ";
  const auto i = esperada.find(quitar);
  ASSERT_NE(i, std::string::npos);
  // Removing the directive together with its trailing "; " only works because `frame-ancestors` is
  // not the last directive.
  esperada.erase(i, quitar.size());
  EXPECT_EQ(meta, esperada);
  // The meta has one directive fewer, 14 instead of 15.
  EXPECT_EQ(partir(meta, "; ").size(), 14u);
  EXPECT_EQ(meta.find("frame-ancestors"), std::string::npos);
}

TEST(Politica, LasFuentesExterioresSonOrigenesDesnudosYSoloDosSonHttp) {
  // A bare origin is a scheme, a host and an optional port, with no path and no trailing slash.
  const std::regex origen("(https|http)://[A-Za-z0-9.-]+(:[0-9]+)?");
  const std::vector<std::string> palabras_clave = {"'self'", "'none'", "data:", "blob:", "ipc:"};
  std::vector<std::string> http;
  for (const auto& d : directivas_de_la_politica()) {
    for (const auto& f : d.fuentes) {
      // Keyword sources such as `'self'` or `data:` are not origins and are skipped.
      if (std::find(palabras_clave.begin(), palabras_clave.end(), f) != palabras_clave.end()) {
        continue;
      }
      EXPECT_TRUE(std::regex_match(f, origen)) << d.nombre << ": " << f;
      if (f.starts_with("http://")) http.push_back(f);
    }
  }
  // Only these two plain-http origins, in this order, may appear anywhere in the policy.
  EXPECT_EQ(http, (std::vector<std::string>{"http://ipc.localhost", "http://localhost:11434"}));
}

TEST(Politica, ElDesafioEsLaUltimaFuenteDeConnectYDeFrame) {
  const auto directivas = directivas_de_la_politica();
  auto buscar = [&](std::string_view nombre) {
    return *std::find_if(directivas.begin(), directivas.end(),
                         [&](const Directiva& d) { return d.nombre == nombre; });
  };
  EXPECT_EQ(buscar("connect-src").fuentes.back(), ajustes::kAtestacionDesafio);
  EXPECT_EQ(buscar("frame-src").fuentes,
            (std::vector<std::string>{"'self'", std::string(ajustes::kAtestacionDesafio)}));
  // script-src carries exactly three sources.
  EXPECT_EQ(buscar("script-src").fuentes.size(), 3u);
}
