/*
 * Tests the pieces that serve the embedded page files: the content type by extension, turning a
 * request path into a resource path, adding script hashes to a content policy, and serving a
 * Brotli-compressed file with its policy or an error.
 */
#include "servir.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace {

std::string comprimir(const std::string& texto) {
  // The buffer is Brotli's worst-case size plus slack; BrotliEncoderCompress reads `n` as the room
  // and writes back the bytes used, which the resize keeps.
  std::size_t n = BrotliEncoderMaxCompressedSize(texto.size()) + 16;
  std::string salida(n, '\0');
  // Quality 9 with a 22-bit window.
  EXPECT_TRUE(BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, texto.size(),
                                    reinterpret_cast<const std::uint8_t*>(texto.data()), &n,
                                    reinterpret_cast<std::uint8_t*>(salida.data())));
  salida.resize(n);
  return salida;
}

TEST(Servir, TipoDeContenido) {
  // The extension is matched without case ("/a/B.JS" is JavaScript), and a dot in a directory name
  // ("/carpeta.d/sin") gives no extension.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/a/B.JS", "text/javascript; charset=utf-8"},
      {"/m.mjs", "text/javascript; charset=utf-8"},
      {"/e.css", "text/css; charset=utf-8"},
      {"/f.woff2", "font/woff2"},
      {"/i.svg", "image/svg+xml"},
      {"/w.wasm", "application/wasm"},
      {"/sin", "application/octet-stream"},
      {"/carpeta.d/sin", "application/octet-stream"}};
  for (const auto& [ruta, tipo] : casos) EXPECT_EQ(marco::tipo_de_contenido(ruta), tipo) << ruta;
  EXPECT_TRUE(marco::es_documento_html("/x/INDEX.HTM"));
  // Only the last extension counts, so "/x.html.js" is not an HTML document.
  EXPECT_FALSE(marco::es_documento_html("/x.html.js"));
}

TEST(Servir, RutaDelRecurso) {
  EXPECT_EQ(marco::ruta_del_recurso("/"), "/index.html");
  // An empty path and "/" both serve index.html.
  EXPECT_EQ(marco::ruta_del_recurso(""), "/index.html");
  EXPECT_EQ(marco::ruta_del_recurso("/a%20b.js"), "/a b.js");
  // A cut-off escape, a non-hex escape or an escaped NUL yields the empty string, as does a path
  // without the leading slash.
  EXPECT_EQ(marco::ruta_del_recurso("/a%2"), "");
  EXPECT_EQ(marco::ruta_del_recurso("/a%zz"), "");
  EXPECT_EQ(marco::ruta_del_recurso("/a%00"), "");
  EXPECT_EQ(marco::ruta_del_recurso("a.js"), "");
}

TEST(Servir, PoliticaConScripts) {
  const std::vector<std::string_view> h = {"'sha256-A'", "'sha256-B'"};
  EXPECT_EQ(
      marco::politica_con_scripts(
          "default-src 'none'; script-src 'self' https://x; frame-src 'self'", h),
      "default-src 'none'; script-src 'self' https://x 'sha256-A' 'sha256-B'; frame-src 'self'");
  // script-src-attr is another directive.
  EXPECT_EQ(marco::politica_con_scripts("script-src-attr 'none'; script-src 'self'", h),
            "script-src-attr 'none'; script-src 'self' 'sha256-A' 'sha256-B'");
  // With no script-src, one is appended holding just the hashes.
  EXPECT_EQ(marco::politica_con_scripts("default-src 'none'", h),
            "default-src 'none'; script-src 'sha256-A' 'sha256-B'");
  // An empty hash list leaves the policy unchanged.
  EXPECT_EQ(marco::politica_con_scripts("default-src 'none'; script-src 'self'", {}),
            "default-src 'none'; script-src 'self'");
}

TEST(Servir, ServirRecurso) {
  // Static, so the views in the description and the capture-free lookup lambda can refer to them
  // for the whole test.
  static const std::string html = comprimir("<!doctype html><p>hola</p>");
  static const std::string js = comprimir("console.log(1)\n");
  static const std::string roto = "no es brotli";
  static const marco::ArchivoIncrustado archivos[] = {
      {"/index.html", html}, {"/app.js", js}, {"/roto.js", roto}};
  static const std::string_view hashes[] = {"'sha256-H'"};
  marco::DescripcionDeAplicacion c;
  c.configuracion.politica_de_contenido = "default-src 'none'; script-src 'self'";
  c.recursos.archivos = archivos;
  c.recursos.hashes_de_scripts = hashes;
  // Hashes for one document are added after the ones shared by every document.
  c.recursos.por_documento["/index.html"] = {"'sha256-D'"};
  c.recursos.buscar = [](std::string_view r) -> const marco::ArchivoIncrustado* {
    for (const auto& a : archivos) {
      if (a.ruta == r) return &a;
    }
    return nullptr;
  };
  // "/" resolves to index.html, served decompressed with the shared hash and then its own.
  auto r = marco::servir_recurso(c, "/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cuerpo, "<!doctype html><p>hola</p>");
  EXPECT_EQ(r->tipo, "text/html; charset=utf-8");
  EXPECT_EQ(r->politica, "default-src 'none'; script-src 'self' 'sha256-H' 'sha256-D'");

  r = marco::servir_recurso(c, "/app.js");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cuerpo, "console.log(1)\n");
  // A script shown as the page is held by the policy too.
  EXPECT_EQ(r->politica, "default-src 'none'; script-src 'self'");

  // Lookup is exact: case matters and a trailing slash names no file.
  EXPECT_FALSE(marco::servir_recurso(c, "/APP.js"));
  EXPECT_FALSE(marco::servir_recurso(c, "/app.js/"));
  // Bytes that are not Brotli give the damage sentence instead of a body.
  auto roto_r = marco::servir_recurso(c, "/roto.js");
  ASSERT_FALSE(roto_r);
  EXPECT_EQ(roto_r.error(), "brotli: the embedded file is damaged");
}

}  // namespace
