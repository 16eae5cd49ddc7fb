// Which addresses the page may open in the system browser, with the opener replaced by a
// recorder so no program starts.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "comandos/abridor_del_sistema.hpp"
#include "comandos/acceso.hpp"
#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::prueba::AplicacionDePrueba;
using nlohmann::json;

namespace {

constexpr const char* kSoloSuPagina = "Zavel sólo abre aquí su página de acceso.";

struct Abrir : ::testing::Test {
  Abrir() {
    app.poner_manejador(zavel::comandos::despachar_comando);
    app.estado().poner(std::make_shared<zavel::comandos::AbridorDelSistema>(
        zavel::comandos::AbridorDelSistema{[this](const std::string& que) -> zavel::Resultado<void> {
          std::lock_guard<std::mutex> l(mutex);
          abiertas.push_back(que);
          if (falla) return zavel::fallo("No such file or directory (os error 2)");
          return {};
        }}));
  }
  std::vector<std::string> tomar_abiertas() {
    std::lock_guard<std::mutex> l(mutex);
    return std::exchange(abiertas, {});
  }

  AplicacionDePrueba app;
  std::mutex mutex;
  std::vector<std::string> abiertas;
  bool falla = false;
};

TEST_F(Abrir, ElPrefijoEsLaPaginaDeAccesoDelSitioSeguidaDeLaMarcaDeFragmento) {
  const std::string prefijo(zavel::comandos::prefijo_del_puente());
  ASSERT_TRUE(prefijo.starts_with("https://"));
  ASSERT_TRUE(prefijo.ends_with("/acceso#"));
  const std::string sitio = prefijo.substr(8, prefijo.size() - 8 - 8);
  EXPECT_FALSE(sitio.empty());
  EXPECT_EQ(sitio.find_first_of("/?#@ "), std::string::npos) << sitio;
}

TEST_F(Abrir, SoloSeAbreLaPaginaDeAccesoConAsciiVisibleYHasta2048Bytes) {
  const std::string prefijo(zavel::comandos::prefijo_del_puente());
  const std::string sitio = prefijo.substr(8, prefijo.size() - 16);
  const std::string hasta_2048 = prefijo + std::string(2048 - prefijo.size(), 'x');
  struct Caso {
    std::string url;
    bool abre;
  };
  const std::vector<Caso> casos = {
      {prefijo, true},
      {prefijo + "puerto=5173&s=Ab9&n=x&p=google&d=escritorio", true},
      {prefijo + "!\"$'()*,/:;<>?@[\\]^`{|}~", true},
      {hasta_2048, true},
      {hasta_2048 + "x", false},
      {prefijo.substr(0, prefijo.size() - 1), false},
      {"", false},
      {"https://" + sitio + ".otro.example/acceso#x", false},
      {"https://otro.example/acceso#x", false},
      {"http://" + sitio + "/acceso#x", false},
      {"https://" + sitio + "/acceso?x", false},
      {"https://" + sitio + "/acceso/#x", false},
      {" " + prefijo + "x", false},
      {prefijo + "a b", false},
      {prefijo + "a\tb", false},
      {prefijo + "a\nb", false},
      {prefijo + "a\x7F", false},
      {prefijo + "pesta\xC3\xB1" "a", false},
      {prefijo + std::string(1, '\0'), false},
  };
  for (const auto& caso : casos) {
    auto c = app.llamar("zv_acceso_abrir", json{{"url", caso.url}});
    const auto abiertas = tomar_abiertas();
    if (caso.abre) {
      EXPECT_TRUE(c.ok) << caso.url.substr(0, 80);
      EXPECT_EQ(c.json, "null");
      EXPECT_EQ(abiertas, std::vector<std::string>{caso.url});
    } else {
      EXPECT_FALSE(c.ok) << caso.url.substr(0, 80);
      EXPECT_EQ(c.texto(), kSoloSuPagina) << caso.url.substr(0, 80);
      EXPECT_TRUE(abiertas.empty()) << caso.url.substr(0, 80);
    }
  }
}

TEST_F(Abrir, SiElNavegadorNoArrancaSeDiceSinElErrorDelSistema) {
  falla = true;
  auto c = app.llamar("zv_acceso_abrir",
                      json{{"url", std::string(zavel::comandos::prefijo_del_puente()) + "x"}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "No se pudo abrir el navegador del sistema.");
}

TEST_F(Abrir, LaDireccionHaDeSerTexto) {
  auto c = app.llamar("zv_acceso_abrir", json{{"url", 5}});
  EXPECT_EQ(c.texto(),
            "invalid args `url` for command `zv_acceso_abrir`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_TRUE(tomar_abiertas().empty());
}

}  // namespace
