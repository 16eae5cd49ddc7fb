#include "comandos/despachador.hpp"

#include <gtest/gtest.h>

#include "archivos/autorizadas.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::prueba::AplicacionDePrueba;
using nlohmann::json;

namespace {

struct Despacho : ::testing::Test {
  Despacho() {
    app.estado().poner(std::make_shared<zavel::archivos::Autorizadas>());
    app.poner_manejador(zavel::comandos::despachar_comando);
  }
  AplicacionDePrueba app;
};

TEST_F(Despacho, NombresDesconocidosSeRechazanNombrandoElTextoExacto) {
  for (std::string nombre : {"ZV_INFO", "zv_info ", "zv_", "", "plugin:zv_info"}) {
    auto c = app.llamar(nombre, json::object());
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(), "Command " + nombre + " not found");
  }
}

TEST_F(Despacho, ErroresDeArgumentos) {
  struct Caso {
    std::string orden;
    json args;
    std::string error;
  };
  const std::vector<Caso> casos = {
      {"zv_tema", json::object(),
       "invalid args `tema` for command `zv_tema`: command zv_tema missing required key tema"},
      {"zv_tema", {{"tema", nullptr}},
       "invalid args `tema` for command `zv_tema`: invalid type: null, expected a string"},
      {"zv_acceso_esperar", {{"puerto", 70000}},
       "invalid args `puerto` for command `zv_acceso_esperar`: invalid value: integer `70000`, "
       "expected u16"},
      {"zv_acceso_esperar", {{"puerto", -1}},
       "invalid args `puerto` for command `zv_acceso_esperar`: invalid value: integer `-1`, "
       "expected u16"},
      {"zv_acceso_esperar", {{"puerto", 8080.5}},
       "invalid args `puerto` for command `zv_acceso_esperar`: invalid type: floating point "
       "`8080.5`, expected u16"},
      {"zv_bloque", {{"ruta", "/x"}, {"desde", -3}, {"tam", 1}},
       "invalid args `desde` for command `zv_bloque`: invalid value: integer `-3`, expected u64"},
      {"zv_bloque", {{"ruta", "/x"}, {"desde", 1.5}, {"tam", 1}},
       "invalid args `desde` for command `zv_bloque`: invalid type: floating point `1.5`, "
       "expected u64"},
      {"zv_bloque", {{"ruta", 7}, {"desde", 0}, {"tam", 1}},
       "invalid args `ruta` for command `zv_bloque`: invalid type: integer `7`, expected a "
       "string"},
      {"zv_guardar_bytes", {{"nombre", "a.bin"}, {"datos", {1, 256}}},
       "invalid args `datos` for command `zv_guardar_bytes`: invalid value: integer `256`, "
       "expected u8"},
      {"zv_proyecto_escribir", {{"carpeta", "/c"}, {"archivos", {{{"nombre", "a.R"}}}}},
       "invalid args `archivos` for command `zv_proyecto_escribir`: missing field `contenido`"},
  };
  for (const auto& caso : casos) {
    auto c = app.llamar(caso.orden, caso.args);
    EXPECT_FALSE(c.ok) << caso.orden;
    EXPECT_EQ(c.texto(), caso.error) << caso.args.dump();
  }
}

TEST_F(Despacho, BytesEnLugarDeJson) {
  auto c = app.llamar("zv_huella", std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(c.texto(),
            "invalid args `ruta` for command `zv_huella`: command zv_huella expected a value for "
            "key ruta but the IPC call used a bytes payload");
}

TEST_F(Despacho, DosTareasEnVueloSeContestanAmbas) {
  auto a = app.enviar("zv_correr", json{{"interprete", "python"}});
  auto b = app.enviar("zv_correr", json{{"interprete", "r"}});
  ASSERT_EQ(a.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_EQ(b.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(a.get().texto(), "");
  EXPECT_NE(b.get().texto(), "");
}

}  // namespace
