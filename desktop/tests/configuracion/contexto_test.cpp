/*
 * Checks the application context that `contexto_generado` builds from the embedded resources. It
 * covers the configuration fields, the single updater plugin entry, the main window's settings,
 * the package data, the window icon and the page scripts. Several checks compare `data()`
 * pointers, which proves a field views the same storage as its source rather than a copy.
 * `crear_contexto` must agree with `contexto_generado` on a sample of fields, and `leer_url`'s
 * normalisation is tested last.
 */
#include "configuracion/contexto.hpp"

#include <gtest/gtest.h>

#include <set>

#include "configuracion/ajustes_de_compilacion.hpp"
#include "configuracion/direccion.hpp"
#include "configuracion/politica.hpp"
#include "configuracion/recursos.hpp"
#include "marco/scripts_de_pagina.hpp"

using namespace zavel::configuracion;
using nlohmann::json;

TEST(DescripcionDeAplicacion, RegistroDeConfiguracion) {
  const auto c = contexto_generado(recursos_incrustados());
  const auto& conf = c.configuracion;
  EXPECT_EQ(conf.nombre_del_producto, "Zavel");
  EXPECT_EQ(conf.version, "1.0.18");
  EXPECT_EQ(conf.identificador, "com.zavel.escritorio");
  EXPECT_EQ(conf.ventanas.size(), 1u);
  EXPECT_EQ(conf.politica_de_contenido, politica_de_contenido());
  EXPECT_TRUE(conf.objeto_global);
  // The development server is stored in the normalised form `leer_url` gives for the build
  // setting, such as a trailing slash added to a bare origin.
  EXPECT_EQ(conf.servidor_de_desarrollo, *leer_url(ajustes::kServidorDeDesarrollo));
  EXPECT_EQ(conf.carpeta_de_la_web, "../../www");
  EXPECT_EQ(conf.iconos, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                   "icons/128x128@2x.png", "icons/icon.icns",
                                                   "icons/icon.ico"}));
}

TEST(DescripcionDeAplicacion, ElActualizadorEsLaUnicaEntradaDePlugins) {
  const auto c = contexto_generado(recursos_incrustados());
  ASSERT_EQ(c.configuracion.plugins.size(), 1u);
  // The endpoint is built from the site build setting plus a fixed path, and the key is taken from
  // the build setting as it stands.
  const json esperado = {
      {"endpoints",
       json::array({"https://" + std::string(ajustes::kSitio) + "/escritorio/latest.json"})},
      {"pubkey", std::string(ajustes::kClavePublicaActualizacion)},
      {"windows", {{"installMode", "passive"}}},
  };
  EXPECT_EQ(c.configuracion.plugins.at("updater"), esperado);
  // Pins the key's text length, so a truncated or padded setting fails here even where the
  // equality above passed.
  EXPECT_EQ(c.configuracion.plugins.at("updater")["pubkey"].get<std::string>().size(), 152u);
}

TEST(DescripcionDeAplicacion, AjustesDeLaVentanaMain) {
  const auto c = contexto_generado(recursos_incrustados());
  const auto& v = c.configuracion.ventanas.at(0);
  EXPECT_EQ(v.etiqueta, "main");
  EXPECT_EQ(v.url, "index.html");
  EXPECT_EQ(v.titulo, "Zavel");
  EXPECT_EQ(v.ancho, 1360);
  EXPECT_EQ(v.alto, 900);
  EXPECT_EQ(v.ancho_minimo, 960);
  EXPECT_EQ(v.alto_minimo, 640);
  // None of these optional bounds or positions is set.
  EXPECT_FALSE(v.ancho_maximo || v.alto_maximo || v.x || v.y);
  EXPECT_FALSE(v.centrada);
  EXPECT_TRUE(v.crear && v.soltar_archivos);
  EXPECT_TRUE(v.redimensionable && v.maximizable && v.minimizable && v.cerrable);
  EXPECT_FALSE(v.pantalla_completa || v.maximizada);
  EXPECT_TRUE(v.foco && v.enfocable && v.visible && v.decoraciones && v.sombra);
  EXPECT_FALSE(v.transparente || v.siempre_debajo || v.siempre_encima ||
               v.en_todos_los_escritorios || v.contenido_protegido || v.sin_barra_de_tareas);
  // An unset theme leaves the window to follow the system.
  EXPECT_FALSE(v.tema.has_value());
  EXPECT_FALSE(v.incognito);
  EXPECT_FALSE(v.esquema_https);
  EXPECT_FALSE(v.teclas_de_zoom);
  EXPECT_FALSE(v.javascript_desactivado);
  EXPECT_FALSE(v.herramientas_de_desarrollo.has_value());
}

TEST(DescripcionDeAplicacion, InformacionDelPaquete) {
  const auto c = contexto_generado(recursos_incrustados());
  EXPECT_EQ(c.paquete.nombre, "Zavel");
  // Prerelease and build parts are empty strings.
  EXPECT_EQ(c.paquete.version, (marco::VersionSemantica{1, 0, 18, "", ""}));
  EXPECT_EQ(c.paquete.autores, "");
  EXPECT_EQ(c.paquete.descripcion,
            "Zavel para escritorio: la misma app, con acceso nativo al disco.");
  EXPECT_EQ(c.paquete.nombre_del_paquete, "zavel-escritorio");
}

TEST(DescripcionDeAplicacion, IconoDeDieciseisRgbaSinCopia) {
  const auto a = contexto_generado(recursos_incrustados());
  const auto b = contexto_generado(recursos_incrustados());
  EXPECT_EQ(a.icono.ancho, 16u);
  EXPECT_EQ(a.icono.alto, 16u);
  // 16 × 16 pixels × 4 bytes each gives 1024.
  ASSERT_EQ(a.icono.rgba.size(), 1024u);
  // Two separate calls see the same pixel address, so the icon comes from one static buffer rather
  // than being decoded per call.
  EXPECT_EQ(a.icono.rgba.data(), b.icono.rgba.data());
  // Artwork with at least an opaque and a transparent pixel, and more than one colour.
  std::set<std::uint32_t> colores;
  for (std::size_t i = 0; i < 1024; i += 4) {
    // Packs each pixel's four bytes into one 32-bit value so that distinct colours can be counted.
    // Three are needed: one opaque, one transparent and at least one more.
    colores.insert(a.icono.rgba[i] << 24 | a.icono.rgba[i + 1] << 16 | a.icono.rgba[i + 2] << 8 |
                   a.icono.rgba[i + 3]);
  }
  EXPECT_GE(colores.size(), 3u);
}

TEST(DescripcionDeAplicacion, RecursosYScriptsDeLaPaginaTalCual) {
  const auto recursos = recursos_incrustados();
  const auto c = contexto_generado(recursos);
  // The context holds views into the same resource arrays, so nothing is copied when it is built.
  EXPECT_EQ(c.recursos.archivos.data(), recursos.archivos.data());
  EXPECT_EQ(c.recursos.hashes_de_scripts.data(), recursos.hashes_de_scripts.data());
  EXPECT_EQ(c.recursos.buscar, recursos.buscar);
  EXPECT_EQ(c.recursos.por_documento, recursos.por_documento);
  const auto scripts = marco::scripts_de_pagina();
  ASSERT_EQ(c.scripts_de_pagina.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // Each of the four page scripts must point at `marco::scripts_de_pagina`'s own storage.
    EXPECT_EQ(c.scripts_de_pagina[i].data(), scripts[i].data());  // not copied
  }
}

TEST(DescripcionDeAplicacion, CrearContextoDevuelveLoDelConstructorGenerado) {
  const auto a = crear_contexto(recursos_incrustados());
  const auto b = contexto_generado(recursos_incrustados());
  EXPECT_EQ(a.configuracion.politica_de_contenido, b.configuracion.politica_de_contenido);
  EXPECT_EQ(a.configuracion.plugins, b.configuracion.plugins);
  EXPECT_EQ(a.paquete.version, b.paquete.version);
  EXPECT_EQ(a.permisos.permitidas.size(), b.permisos.permitidas.size());
  EXPECT_EQ(a.catalogo.size(), b.catalogo.size());
  EXPECT_EQ(a.recursos.archivos.data(), b.recursos.archivos.data());
}

TEST(LeerUrl, NormalizaLasDireccionesYRechazaLoQueNoLoEs) {
  // A bare origin gains a trailing slash and the scheme is lower-cased. Paths are kept.
  EXPECT_EQ(leer_url("http://localhost:4180"), "http://localhost:4180/");
  EXPECT_EQ(leer_url("http://localhost:4180/"), "http://localhost:4180/");
  EXPECT_EQ(leer_url("HTTP://127.0.0.1:4180/a/b"), "http://127.0.0.1:4180/a/b");
  // Text that is not a URL, a relative path and an empty string all give an empty optional.
  EXPECT_FALSE(leer_url("no es una url"));
  EXPECT_FALSE(leer_url("/ruta/relativa"));
  EXPECT_FALSE(leer_url(""));
}
