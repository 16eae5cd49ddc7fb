/*
 * Checks `zv_info` and `zv_tema` through the dispatcher, on a test application whose state has
 * nothing put into it. `zv_info` must give one fixed JSON report whatever the arguments are, even
 * bytes. `zv_tema` must map three accepted names onto window themes, which the test app records
 * per window label. Any other name is refused with a Spanish message and leaves the record
 * unchanged.
 */
#include <gtest/gtest.h>

#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::prueba::AplicacionDePrueba;
using nlohmann::json;

namespace {

struct Info : ::testing::Test {
  Info() { app.poner_manejador(zavel::comandos::despachar_comando); }
  AplicacionDePrueba app;
};

TEST_F(Info, InformeFijoConSusOchoClavesEnOrden) {
  // `ZAVEL_VERSION_ESPERADA` is joined by string-literal concatenation, so it must expand to a
  // string literal. The keys appear in alphabetical order.
  const std::string esperado =
      R"({"arquitectura":"x86_64","escritorio":"0.1.0","formatos":["csv","tsv","txt","psv","tab","dat"],)"
      R"("formatosEnteros":["xlsx","xlsm","xltx","xltm","dta","sav","rds","json","fwf","asc","parquet","arrow","feather","ipc"],)"
      R"("llavero":true,"nucleo":"0.1.0","so":"linux","webkitgtk":")" ZAVEL_VERSION_ESPERADA
      R"("})";
  // Whatever the arguments hold, they are not read.
  for (const auto& args : {json::object(), json{{"x", 1}}, json(nullptr), json::array()}) {
    auto c = app.llamar("zv_info", args);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.json, esperado);
  }
  auto bytes = app.llamar("zv_info", std::vector<std::uint8_t>{1});
  // Bytes are also accepted, since the arguments are never read.
  EXPECT_TRUE(bytes.ok);
}

TEST_F(Info, TemasAceptadosYRechazados) {
  // "claro" is sent twice and is recorded both times, giving four entries. "auto" maps to
  // `sistema`.
  for (std::string tema : {"oscuro", "auto", "claro", "claro"}) {
    auto c = app.llamar("zv_tema", json{{"tema", tema}});
    EXPECT_TRUE(c.ok) << tema;
    EXPECT_EQ(c.json, "null");
  }
  auto temas = app.temas();
  ASSERT_EQ(temas.size(), 4u);
  EXPECT_EQ(temas[0].second, marco::Tema::oscuro);
  EXPECT_EQ(temas[1].second, marco::Tema::sistema);
  EXPECT_EQ(temas[3].second, marco::Tema::claro);
  EXPECT_EQ(temas[0].first, "main");

  // Matching is case-sensitive, with no trimming and no English names.
  for (std::string tema : {"Claro", " claro", "dark", ""}) {
    auto c = app.llamar("zv_tema", json{{"tema", tema}});
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(), "«" + tema + "» no es un tema de Zavel (auto, claro, oscuro).");
  }
  EXPECT_EQ(app.temas().size(), 4u) << "a refused theme leaves the window as it was";
}

}  // namespace
