// The four commands through the dispatcher, over a store in memory: every refusal, limit and
// pass-through that does not need a real keyring.
#include <gtest/gtest.h>

#include "almacen_falso.hpp"
#include "comandos/clave.hpp"
#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::prueba::AplicacionDePrueba;
using nlohmann::json;
using prueba_llavero::AlmacenFalso;

namespace {

const std::string kTopeExcedido1025 =
    "Esa clave tiene 1025 caracteres y el tope son 1024: el llavero guarda credenciales, no "
    "datos.";

std::string repetir(std::string_view trozo, std::size_t veces) {
  std::string s;
  for (std::size_t i = 0; i < veces; ++i) s += trozo;
  return s;
}

struct Llavero : ::testing::Test {
  Llavero() {
    app.estado().poner<plataforma::AlmacenDeSecretos>(almacen);
    app.poner_manejador(zavel::comandos::despachar_comando);
  }
  marco::prueba::Contestacion guardar(const std::string& proveedor, const std::string& valor) {
    return app.llamar("zv_clave_guardar", json{{"proveedor", proveedor}, {"valor", valor}});
  }
  marco::prueba::Contestacion leer(const std::string& proveedor) {
    return app.llamar("zv_clave_leer", json{{"proveedor", proveedor}});
  }
  std::shared_ptr<AlmacenFalso> almacen = std::make_shared<AlmacenFalso>();
  AplicacionDePrueba app;
};

TEST_F(Llavero, EstadoFijoSinTocarElAlmacen) {
  almacen->falla = "Couldn't access platform secure storage: nada";
  auto c = app.llamar("zv_llavero", json::object());
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.json,
            R"({"disponible":true,"motivo":null,"proveedores":["anthropic","gemini","openai",)"
            R"("deepseek"],"servicio":"Zavel"})");
  EXPECT_EQ(almacen->llamadas, 0);
}

TEST_F(Llavero, ProveedoresRechazadosAntesDelAlmacen) {
  for (std::string proveedor : {"Anthropic", " anthropic", "ollama", "", "openai ", "OPENAI"}) {
    const std::string esperado = "«" + proveedor +
                                 "» no es un proveedor de Zavel: el llavero sólo guarda las "
                                 "claves de anthropic, gemini, openai, deepseek.";
    for (const auto& [orden, args] : std::vector<std::pair<std::string, json>>{
             {"zv_clave_leer", {{"proveedor", proveedor}}},
             {"zv_clave_guardar", {{"proveedor", proveedor}, {"valor", "sk-1"}}},
             {"zv_clave_borrar", {{"proveedor", proveedor}}}}) {
      auto c = app.llamar(orden, args);
      EXPECT_FALSE(c.ok) << orden;
      EXPECT_EQ(c.texto(), esperado) << orden;
    }
  }
  EXPECT_EQ(almacen->llamadas, 0);
}

TEST_F(Llavero, LosArgumentosSeDecodificanAntesQueNada) {
  struct Caso {
    std::string orden;
    json args;
    std::string error;
  };
  const std::vector<Caso> casos = {
      {"zv_clave_guardar",
       {{"proveedor", "ollama"}},
       "invalid args `valor` for command `zv_clave_guardar`: command zv_clave_guardar missing "
       "required key valor"},
      {"zv_clave_guardar",
       {{"valor", "sk-1"}},
       "invalid args `proveedor` for command `zv_clave_guardar`: command zv_clave_guardar "
       "missing required key proveedor"},
      {"zv_clave_guardar",
       {{"proveedor", "openai"}, {"valor", 7}},
       "invalid args `valor` for command `zv_clave_guardar`: invalid type: integer `7`, "
       "expected a string"},
      {"zv_clave_leer",
       {{"proveedor", nullptr}},
       "invalid args `proveedor` for command `zv_clave_leer`: invalid type: null, expected a "
       "string"},
      {"zv_clave_borrar", json::object(),
       "invalid args `proveedor` for command `zv_clave_borrar`: command zv_clave_borrar "
       "missing required key proveedor"},
  };
  for (const auto& caso : casos) {
    auto c = app.llamar(caso.orden, caso.args);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(), caso.error);
  }
  EXPECT_EQ(almacen->llamadas, 0);
}

TEST(ReglasDelLlavero, LosRechazosDicenSuClase) {
  const auto proveedor = zavel::comandos::validar_proveedor("ollama");
  ASSERT_FALSE(proveedor);
  EXPECT_EQ(proveedor.clase(), zavel::Clase::rechazada);
  const auto vacia = zavel::comandos::clave_a_guardar(" \n");
  ASSERT_FALSE(vacia);
  EXPECT_EQ(vacia.clase(), zavel::Clase::datos_invalidos);
  const auto larga = zavel::comandos::clave_a_guardar(repetir("k", 1025));
  ASSERT_FALSE(larga);
  EXPECT_EQ(larga.clase(), zavel::Clase::demasiado_grande);
  EXPECT_EQ(larga.error(), kTopeExcedido1025);
}

TEST_F(Llavero, LaClaveSeRecortaYSeAcota) {
  const std::string k1024 = repetir("k", 1024);
  struct Caso {
    std::string valor;
    std::optional<std::string> guardada;  // nullopt: refused with `error`
    std::string error;
  };
  const std::vector<Caso> casos = {
      {"  sk-ant-1 \n", "sk-ant-1", ""},
      {"\t\r\n\v\f sk\u00a0\u3000", "sk", ""},
      {"\u2028\u2029\u202f\u205f\u1680\u0085\u2000\u200a"
       "a b\nc"
       "\u3000",
       "a b\nc", ""},                                  // inner white space stays
      {"\u200bclave\ufeff", "\u200bclave\ufeff", ""},  // not White_Space: kept
      {"ключ", "ключ", ""},
      {"", std::nullopt, ""},
      {" ", std::nullopt, ""},
      {"\t\n\r ", std::nullopt, ""},
      {"\u3000\u3000", std::nullopt, ""},
      {"\u00a0\u2003\u0085", std::nullopt, ""},
      {k1024, k1024, ""},
      {"\u3000 " + k1024 + "\n", k1024, ""},  // the limit counts the trimmed text
      {k1024 + "k", std::nullopt, kTopeExcedido1025},
      {repetir("é", 600), std::nullopt,
       "Esa clave tiene 1200 caracteres y el tope son 1024: el llavero guarda credenciales, "
       "no datos."},
      {repetir("é", 512), repetir("é", 512), ""},
  };
  const std::string vacia = "Una clave vacía no se guarda: para quitarla está `zv_clave_borrar`.";
  for (const auto& caso : casos) {
    almacen->entradas.clear();
    almacen->llamadas = 0;
    auto c = guardar("gemini", caso.valor);
    if (caso.guardada) {
      EXPECT_TRUE(c.ok) << caso.valor;
      EXPECT_EQ(c.json, "null");
      EXPECT_EQ(almacen->entradas["gemini.Zavel"], *caso.guardada);
    } else {
      EXPECT_FALSE(c.ok) << caso.valor;
      EXPECT_EQ(c.texto(), caso.error.empty() ? vacia : caso.error);
      EXPECT_EQ(almacen->llamadas, 0) << "the store must not be reached";
    }
  }
}

TEST_F(Llavero, LaCredencialSeNombraPorObjetivo) {
  for (std::string p : {"anthropic", "gemini", "openai", "deepseek"}) {
    ASSERT_TRUE(guardar(p, "sk-" + p).ok);
    ASSERT_TRUE(almacen->ultima);
    EXPECT_EQ(almacen->ultima->objetivo, p + ".Zavel");
    EXPECT_EQ(almacen->ultima->usuario, p);
    EXPECT_EQ(almacen->ultima->servicio, "Zavel");
  }
  for (std::string p : {"anthropic", "gemini", "openai", "deepseek"}) {
    EXPECT_EQ(leer(p).json, "\"sk-" + p + "\"");
  }
}

TEST_F(Llavero, LecturaYBorrado) {
  EXPECT_EQ(leer("openai").json, "null");
  // Returned exactly as stored, escaped only where JSON asks.
  almacen->entradas["openai.Zavel"] = " a\"b\\c\nd ";
  auto c = leer("openai");
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.json, R"(" a\"b\\c\nd ")");
  for (int i = 0; i < 2; ++i) {
    auto b = app.llamar("zv_clave_borrar", json{{"proveedor", "openai"}});
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.json, "null");
  }
  EXPECT_EQ(leer("openai").json, "null");
}

// The new key is stored and read back; a leftover beside it that the store cannot remove does
// not make the write fail.
TEST_F(Llavero, UnRestoQueNoSeQuitaNoHaceFallarLaEscritura) {
  almacen->falla_al_quitar = "Platform secure storage failure: The item is locked";
  auto c = guardar("openai", " sk-nueva\n");
  ASSERT_TRUE(c.ok) << c.texto();
  EXPECT_EQ(c.json, "null");
  EXPECT_EQ(almacen->intentos_de_quitar, 1);
  EXPECT_EQ(leer("openai").json, "\"sk-nueva\"");
}

TEST_F(Llavero, LosFallosDelAlmacenLleganSinCambios) {
  for (std::string texto : {"Couldn't access platform secure storage: no bus",
                            "Platform secure storage failure: The default keyring is locked",
                            "Data is not UTF-8 encoded"}) {
    almacen->falla = texto;
    for (const auto& [orden, args] : std::vector<std::pair<std::string, json>>{
             {"zv_clave_leer", {{"proveedor", "deepseek"}}},
             {"zv_clave_guardar", {{"proveedor", "deepseek"}, {"valor", "sk-1"}}},
             {"zv_clave_borrar", {{"proveedor", "deepseek"}}}}) {
      auto c = app.llamar(orden, args);
      EXPECT_FALSE(c.ok);
      EXPECT_EQ(c.texto(), texto) << orden;
    }
  }
}

}  // namespace
