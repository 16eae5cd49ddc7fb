// The four commands against a real Secret Service (run under con_llavero.sh abierto), called
// through the dispatcher exactly as the page calls them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"
#include "plataforma/almacen_de_secretos.hpp"
#include "proceso.hpp"

using marco::prueba::AplicacionDePrueba;
using marco::prueba::Contestacion;
using nlohmann::json;

namespace {

// A key that no output may hold, in whole or in part.
const std::string kClaveSecreta = "sk-zv-Q7mV2xR9pL4tW8nK3bJ6hD1fG5sA0cE";

struct Llavero {
  Llavero() { app.poner_manejador(zavel::comandos::despachar_comando); }
  Contestacion guardar(const std::string& proveedor, const std::string& valor) {
    return app.llamar("zv_clave_guardar", json{{"proveedor", proveedor}, {"valor", valor}});
  }
  Contestacion leer(const std::string& proveedor) {
    return app.llamar("zv_clave_leer", json{{"proveedor", proveedor}});
  }
  Contestacion borrar(const std::string& proveedor) {
    return app.llamar("zv_clave_borrar", json{{"proveedor", proveedor}});
  }
  AplicacionDePrueba app;
};

struct LlaveroReal : ::testing::Test, Llavero {
  ~LlaveroReal() override {
    for (std::string p : {"anthropic", "gemini", "openai", "deepseek"}) borrar(p);
  }
};

std::string repetir(std::string_view trozo, std::size_t veces) {
  std::string s;
  for (std::size_t i = 0; i < veces; ++i) s += trozo;
  return s;
}

prueba_llavero::Corrida secreto_ajeno(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", SECRETO_AJENO};
  argv.insert(argv.end(), args.begin(), args.end());
  return prueba_llavero::correr(argv);
}

TEST_F(LlaveroReal, NadaGuardadoEsNullYBorrarDosVecesTambien) {
  for (std::string p : {"anthropic", "gemini", "openai", "deepseek"}) {
    auto c = leer(p);
    EXPECT_TRUE(c.ok) << c.json;
    EXPECT_EQ(c.json, "null");
    for (int i = 0; i < 2; ++i) {
      auto b = borrar(p);
      EXPECT_TRUE(b.ok) << b.json;
      EXPECT_EQ(b.json, "null");
    }
  }
}

TEST_F(LlaveroReal, GuardarLeerReemplazarYBorrar) {
  auto g = guardar("anthropic", "  sk-ant-primera \n");
  ASSERT_TRUE(g.ok) << g.json;
  EXPECT_EQ(g.json, "null");
  EXPECT_EQ(leer("anthropic").json, R"("sk-ant-primera")");

  ASSERT_TRUE(guardar("anthropic", "sk-ant-segunda").ok);
  EXPECT_EQ(leer("anthropic").json, R"("sk-ant-segunda")");
  auto lista = secreto_ajeno({"listar", "anthropic.Zavel"});
  ASSERT_EQ(lista.estado, 0) << lista.salida;
  // One item, named by the target-name rule, with the record's fields.
  EXPECT_EQ(lista.salida,
            "label=anthropic.Zavel\nobjetivo=anthropic.Zavel\nservicio=Zavel\n"
            "usuario=anthropic\nxdg:schema=app.zavel.Credencial\n--\n");

  EXPECT_EQ(borrar("anthropic").json, "null");
  EXPECT_EQ(leer("anthropic").json, "null");
  EXPECT_EQ(borrar("anthropic").json, "null");
}

TEST_F(LlaveroReal, CadaProveedorTieneSuPropiaEntrada) {
  for (std::string p : {"anthropic", "gemini", "openai", "deepseek"}) {
    ASSERT_TRUE(guardar(p, "sk-de-" + p).ok);
  }
  ASSERT_TRUE(borrar("gemini").ok);
  EXPECT_EQ(leer("anthropic").json, R"("sk-de-anthropic")");
  EXPECT_EQ(leer("gemini").json, "null");
  EXPECT_EQ(leer("openai").json, R"("sk-de-openai")");
  EXPECT_EQ(leer("deepseek").json, R"("sk-de-deepseek")");
}

TEST_F(LlaveroReal, LasClavesVuelvenTalCualEscapadasComoJson) {
  struct Caso {
    std::string valor;
    std::string json;
  };
  const std::vector<Caso> casos = {
      {"sk-\"comillas\"", R"("sk-\"comillas\"")"},
      {"sk\\barra", R"("sk\\barra")"},
      {"linea1\nlinea2", R"("linea1\nlinea2")"},
      {"a\"b\\c\nd/e", R"("a\"b\\c\nd/e")"},
      {std::string("nul\0dentro", 10), R"("nul\u0000dentro")"},
      {"clé-ключ-鍵-🗝", "\"clé-ключ-鍵-🗝\""},
      {repetir("k", 1024), "\"" + repetir("k", 1024) + "\""},
      {repetir("é", 512), "\"" + repetir("é", 512) + "\""},
  };
  for (const auto& caso : casos) {
    auto g = guardar("openai", caso.valor);
    ASSERT_TRUE(g.ok) << g.json;
    auto c = leer("openai");
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.json, caso.json);
  }
}

TEST_F(LlaveroReal, UnaClaveRechazadaDejaLaAnterior) {
  ASSERT_TRUE(guardar("deepseek", "sk-ds-buena").ok);
  struct Caso {
    std::string valor;
    std::string error;
  };
  const std::string vacia = "Una clave vacía no se guarda: para quitarla está `zv_clave_borrar`.";
  const std::vector<Caso> casos = {
      {" \t\n", vacia},
      {"\u3000", vacia},
      {repetir("k", 1025),
       "Esa clave tiene 1025 caracteres y el tope son 1024: el llavero guarda credenciales, no "
       "datos."},
      {repetir("é", 600),
       "Esa clave tiene 1200 caracteres y el tope son 1024: el llavero guarda credenciales, no "
       "datos."},
      // Far past what the session bus carries: refused before the store is reached.
      {std::string(64u << 20, 'k'),
       "Esa clave tiene 67108864 caracteres y el tope son 1024: el llavero guarda "
       "credenciales, no datos."},
  };
  for (const auto& caso : casos) {
    auto g = guardar("deepseek", caso.valor);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.texto(), caso.error);
    EXPECT_EQ(leer("deepseek").json, R"("sk-ds-buena")");
  }
}

TEST_F(LlaveroReal, UnSecretoQueNoEsUtf8SeDenunciaYSePuedeBorrar) {
  // Written by another program under the same target name and type.
  for (std::string hex : {"ff", "736b2dc3", "eda080", "c0af", "736b2d80"}) {
    auto escrito = secreto_ajeno({"escribir", "openai.Zavel", hex});
    ASSERT_EQ(escrito.estado, 0) << escrito.salida;
    auto c = leer("openai");
    EXPECT_FALSE(c.ok) << hex;
    EXPECT_EQ(c.texto(), "Data is not UTF-8 encoded") << hex;
    auto b = borrar("openai");
    EXPECT_TRUE(b.ok) << b.json;
    EXPECT_EQ(leer("openai").json, "null") << hex;
  }
}

TEST_F(LlaveroReal, GuardarReemplazaTambienUnaEntradaAjena) {
  // Another program's item has only the target name and type; a write still leaves one.
  auto escrito = secreto_ajeno({"escribir", "gemini.Zavel", "736b2d616a656e61"});  // sk-ajena
  ASSERT_EQ(escrito.estado, 0) << escrito.salida;
  EXPECT_EQ(leer("gemini").json, R"("sk-ajena")");
  ASSERT_TRUE(guardar("gemini", "sk-propia").ok);
  EXPECT_EQ(leer("gemini").json, R"("sk-propia")");
  auto lista = secreto_ajeno({"listar", "gemini.Zavel"});
  EXPECT_EQ(lista.salida,
            "label=gemini.Zavel\nobjetivo=gemini.Zavel\nservicio=Zavel\nusuario=gemini\n"
            "xdg:schema=app.zavel.Credencial\n--\n");
}

TEST(AlmacenDelSistema, UnSecretoMasAllaDelTopeNoLlegaAlBus) {
  // The commands never send this much. Sent, 64 MiB would close the session bus connection
  // that the whole program shares; the store refuses it first and goes on working.
  auto credencial = plataforma::credencial_para("Zavel", "prueba-tope");
  auto& almacen = plataforma::almacen_del_sistema();
  const std::string esperado =
      "Platform secure storage failure: The secret is longer than the store's limit of 2560 "
      "bytes";
  for (std::size_t n : {std::size_t{2561}, std::size_t{64} << 20}) {
    auto r = almacen.escribir(credencial, std::string(n, 'k'));
    ASSERT_FALSE(r.ok()) << n;
    EXPECT_EQ(r.error(), esperado);
  }
  const std::string tope(2560, 'k');
  ASSERT_TRUE(almacen.escribir(credencial, tope).ok());
  auto leido = almacen.leer(credencial);
  ASSERT_TRUE(leido.ok()) << leido.error();
  EXPECT_EQ(leido.valor(), std::optional<std::string>(tope));
  auto borrado = almacen.borrar(credencial);
  ASSERT_TRUE(borrado.ok());
  EXPECT_TRUE(borrado.valor());
  borrado = almacen.borrar(credencial);
  ASSERT_TRUE(borrado.ok());
  EXPECT_FALSE(borrado.valor());
}

// The child's part of the test below: store, read and delete the secret key through the
// dispatcher, and say nothing. Exit 0 only when the key came back.
int ciclo_con_la_clave() {
  Llavero llavero;
  if (!llavero.guardar("anthropic", " " + kClaveSecreta + "\n").ok) return 2;
  if (llavero.leer("anthropic").json != "\"" + kClaveSecreta + "\"") return 3;
  // Refusals must not quote the key either.
  if (llavero.guardar("ollama", kClaveSecreta).ok) return 4;
  if (llavero.guardar("anthropic", kClaveSecreta + repetir("x", 1024)).ok) return 5;
  if (!llavero.borrar("anthropic").ok) return 6;
  if (llavero.leer("anthropic").json != "null") return 7;
  return 0;
}

TEST(SinFugas, LaClaveNoApareceEnLaSalidaDelPrograma) {
  char propio[4096];
  ssize_t n = readlink("/proc/self/exe", propio, sizeof propio - 1);
  ASSERT_GT(n, 0);
  propio[n] = '\0';
  // Every GLib debug message on, so that a logged key would show.
  auto corrida = prueba_llavero::correr({propio, "--ciclo-con-la-clave"},
                                        {"G_MESSAGES_DEBUG=all", "SECRET_DEBUG=all"});
  ASSERT_EQ(corrida.estado, 0) << corrida.salida;
  for (std::size_t i = 0; i + 8 <= kClaveSecreta.size(); ++i) {
    const std::string trozo = kClaveSecreta.substr(i, 8);
    ASSERT_EQ(corrida.salida.find(trozo), std::string::npos)
        << "part of the key in the output at offset " << i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--ciclo-con-la-clave") == 0) {
    return ciclo_con_la_clave();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
