/*
 * Checks that the command dispatcher, set as the handler of a test application, turns each call
 * into either an answer or an exact error text. Every test sends a name plus arguments through
 * `app.llamar`, or through `app.enviar` for calls that finish later. The arguments can be JSON,
 * bytes or raw text, and each call returns an outcome read through `ok`, `texto()` and `json`.
 * Before each test the fixture puts an authorised-files store into the app state and then installs
 * `despachar_comando`. The cases cover unknown names, typed argument failures, byte payloads,
 * hostile text payloads and two tasks in flight together.
 */
#include "comandos/despachador.hpp"

#include <gtest/gtest.h>

#include "archivos/autorizadas.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::prueba::AplicacionDePrueba;
using nlohmann::json;

namespace {

// Google Test builds a fresh fixture for each test, so the store and any state a test changes do
// not carry over to the next one.
struct Despacho : ::testing::Test {
  Despacho() {
    // Commands that open files look this store up in the state. No test adds a path to it, so
    // well-formed `zv_huella` calls below end in the not-authorised text.
    app.estado().poner(std::make_shared<zavel::archivos::Autorizadas>());
    app.poner_manejador(zavel::comandos::despachar_comando);
  }
  AplicacionDePrueba app;
};

TEST_F(Despacho, NombresDesconocidosSeRechazanNombrandoElTextoExacto) {
  // Each name differs from a real one only by case, a trailing space, a bare prefix or being
  // empty. All four are refused, so lookup is exact, with no trimming or case folding.
  for (std::string nombre : {"ZV_INFO", "zv_info ", "zv_", ""}) {
    auto c = app.llamar(nombre, json::object());
    EXPECT_FALSE(c.ok);
    // The name is embedded verbatim. The empty name therefore gives "Command  not found" with two
    // spaces.
    EXPECT_EQ(c.texto(), "Command " + nombre + " not found");
  }
  // A framework operation's name never reaches the dispatcher through the bridge; handed to it
  // directly, it is not taken either (and so would get the same text).
  EXPECT_FALSE(zavel::comandos::despachar_comando(
      marco::Llamada{"plugin:zv_info", json::object(), marco::Respuesta(), &app, "main"}));
}

TEST_F(Despacho, ErroresDeArgumentos) {
  struct Caso {
    std::string orden;
    json args;
    std::string error;
  };
  // Each case breaks one argument, and the text names that key followed by the decoder's detail.
  // An out-of-range integer is a value error, while a float is a type error. For example, 70000
  // exceeds 65535, the largest u16, and -1 is below zero; 8080.5 is wrong in type whatever its
  // size. A nested record missing `contenido` is reported against the outer key `archivos`.
  const std::vector<Caso> casos = {
      {"zv_tema", json::object(),
       "invalid args `tema` for command `zv_tema`: command zv_tema missing required key tema"},
      {"zv_tema",
       {{"tema", nullptr}},
       "invalid args `tema` for command `zv_tema`: invalid type: null, expected a string"},
      {"zv_acceso_esperar",
       {{"puerto", 70000}},
       "invalid args `puerto` for command `zv_acceso_esperar`: invalid value: integer `70000`, "
       "expected u16"},
      {"zv_acceso_esperar",
       {{"puerto", -1}},
       "invalid args `puerto` for command `zv_acceso_esperar`: invalid value: integer `-1`, "
       "expected u16"},
      {"zv_acceso_esperar",
       {{"puerto", 8080.5}},
       "invalid args `puerto` for command `zv_acceso_esperar`: invalid type: floating point "
       "`8080.5`, expected u16"},
      {"zv_bloque",
       {{"ruta", "/x"}, {"desde", -3}, {"tam", 1}},
       "invalid args `desde` for command `zv_bloque`: invalid value: integer `-3`, expected u64"},
      {"zv_bloque",
       {{"ruta", "/x"}, {"desde", 1.5}, {"tam", 1}},
       "invalid args `desde` for command `zv_bloque`: invalid type: floating point `1.5`, "
       "expected u64"},
      {"zv_bloque",
       {{"ruta", 7}, {"desde", 0}, {"tam", 1}},
       "invalid args `ruta` for command `zv_bloque`: invalid type: integer `7`, expected a "
       "string"},
      {"zv_guardar_bytes",
       {{"nombre", "a.bin"}, {"datos", {1, 256}}},
       "invalid args `datos` for command `zv_guardar_bytes`: invalid value: integer `256`, "
       "expected u8"},
      {"zv_proyecto_escribir",
       {{"carpeta", "/c"}, {"archivos", {{{"nombre", "a.R"}}}}},
       "invalid args `archivos` for command `zv_proyecto_escribir`: missing field `contenido`"},
  };
  for (const auto& caso : casos) {
    auto c = app.llamar(caso.orden, caso.args);
    EXPECT_FALSE(c.ok) << caso.orden;
    // The dumped arguments identify the failing case, since several cases share a command name.
    EXPECT_EQ(c.texto(), caso.error) << caso.args.dump();
  }
}

TEST_F(Despacho, BytesEnLugarDeJson) {
  // A byte payload has no keys, so the error names the first required key, `ruta`, and says bytes
  // were sent.
  auto c = app.llamar("zv_huella", std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(c.texto(),
            "invalid args `ruta` for command `zv_huella`: command zv_huella expected a value for "
            "key ruta but the IPC call used a bytes payload");
}

// Arguments the page can send, as text: whatever they hold, a command without arguments
// answers, a command with arguments gets its own argument error or runs, and an unknown name
// gets the not-found text.
TEST_F(Despacho, TextosDeArgumentosQueLaPaginaPuedeEnviar) {
  // Expected once the text decodes and `ruta` is a string, because the path is not among the
  // authorised files.
  const std::string sin_autorizar =
      "Zavel sólo abre archivos que hayas elegido en el diálogo o soltado en la ventana.";
  const std::string prefijo = "invalid args `ruta` for command `zv_huella`: ";
  struct Caso {
    std::string args;
    std::string huella;  // zv_huella's answer
  };
  // The cases run as follows. A lone high surrogate fails at column 16. A bad escape in an
  // undeclared key still fails the whole parse. 1e400 is beyond double range. A 30-digit integer
  // exceeds 64 bits and is read as floating point, so it mismatches a string. 200000 nested arrays
  // parse without a depth failure, but the top level is not an object, so `ruta` is missing. The
  // same nesting inside `ruta` is a map. A 10 << 20 = 10485760-byte string and a valid surrogate
  // pair both decode and reach the authorisation check.
  const std::vector<Caso> casos = {
      {R"({"ruta":"\ud800"})",
       prefijo +
           "parse error at line 1, column 16: syntax error while parsing value - invalid string: "
           "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      // An undeclared key that does not decode still spoils the whole object.
      {R"({"ruta":"/x","otra":"\udfff"})",
       prefijo +
           "parse error at line 1, column 27: syntax error while parsing value - invalid string: "
           "surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF"},
      {R"({"ruta":"/x","n":1e400})", prefijo + "number overflow parsing '1e400'"},
      {R"({"ruta":123456789012345678901234567890})",
       prefijo + "invalid type: floating point `1.2345678901234568e+29`, expected a string"},
      {std::string(200000, '[') + std::string(200000, ']'),
       prefijo + "command zv_huella missing required key ruta"},
      {R"({"ruta":{"a":)" + std::string(200000, '[') + std::string(200000, ']') + "}}",
       prefijo + "invalid type: map, expected a string"},
      {R"({"ruta":")" + std::string(10 << 20, 'a') + R"("})", sin_autorizar},
      {R"({"ruta":"/x","estado":"\ud83d\ude00"})", sin_autorizar},
  };
  for (const auto& caso : casos) {
    // Only the first 60 characters are traced, so the multi-megabyte cases do not flood the
    // output.
    SCOPED_TRACE(caso.args.substr(0, 60));
    // `zv_info` reads no key, so it answers even for text that cannot be parsed. The text is
    // therefore parsed only by commands that read it.
    auto info = app.llamar("zv_info", marco::ArgumentosEnTexto{caso.args});
    EXPECT_TRUE(info.ok) << info.json;
    EXPECT_NE(info.json.find(R"("so":"linux")"), std::string::npos);

    auto huella = app.llamar("zv_huella", marco::ArgumentosEnTexto{caso.args});
    EXPECT_FALSE(huella.ok);
    EXPECT_EQ(huella.texto(), caso.huella);

    // The not-found text comes even for unparsable arguments, so the name is looked up before any
    // argument is decoded.
    auto nada = app.llamar("zv_nada", marco::ArgumentosEnTexto{caso.args});
    EXPECT_FALSE(nada.ok);
    EXPECT_EQ(nada.texto(), "Command zv_nada not found");
  }
}

TEST_F(Despacho, DosTareasEnVueloSeContestanAmbas) {
  // Both tasks are sent before either is awaited, so they are in flight together.
  auto a = app.enviar("zv_correr", json{{"interprete", "python"}});
  auto b = app.enviar("zv_correr", json{{"interprete", "r"}});
  // Each future gets up to 10 seconds. Missing the limit means a call was never answered.
  ASSERT_EQ(a.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_EQ(b.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Only a non-empty text is required: success and error both count as answered.
  EXPECT_NE(a.get().texto(), "");
  EXPECT_NE(b.get().texto(), "");
}

}  // namespace
