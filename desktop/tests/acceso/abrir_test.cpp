// Which addresses the page may open in the system browser, with the opener replaced by a
// recorder so no program starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "comandos/abridor_del_sistema.hpp"
#include "comandos/acceso.hpp"
#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::prueba::AplicacionDePrueba;
using nlohmann::json;

namespace {

// The one sentence the page receives for every rejected address.
constexpr const char* kSoloSuPagina = "Zavel sólo abre aquí su página de acceso.";

// Replaces the system opener in the app's state with a recorder, so each test can read which
// addresses reached it.
struct Abrir : ::testing::Test {
  Abrir() {
    app.poner_manejador(zavel::comandos::despachar_comando);
    app.estado().poner(
        std::make_shared<zavel::comandos::AbridorDelSistema>(zavel::comandos::AbridorDelSistema{
            [this](const std::string& que) -> zavel::Resultado<void> {
              std::lock_guard<std::mutex> l(mutex);
              abiertas.push_back(que);
              // The address is recorded before the failure is returned, so a failing opener was
              // still reached.
              if (falla) return zavel::fallo("No such file or directory (os error 2)");
              return {};
            }}));
  }
  // Returns what was recorded and leaves the list empty for the next call.
  std::vector<std::string> tomar_abiertas() {
    std::lock_guard<std::mutex> l(mutex);
    return std::exchange(abiertas, {});
  }

  AplicacionDePrueba app;
  // Guards the recorder whichever thread the dispatcher runs the opener on.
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
  // Pads the prefix with 'x' to exactly 2048 bytes; the next case adds one byte to reach 2049.
  const std::string hasta_2048 = prefijo + std::string(2048 - prefijo.size(), 'x');
  struct Caso {
    std::string url;
    bool abre;
  };
  // Accepted: the bare prefix, a query-like tail, all visible ASCII punctuation and the exact size
  // limit. Rejected: one byte too long, no '#', empty text, look-alike hosts, plain http, a query
  // or extra slash in place of the fragment, surrounding or embedded whitespace, DEL, UTF-8 and
  // NUL.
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
      {prefijo + "pesta\xC3\xB1"
                 "a",
       false},
      {prefijo + std::string(1, '\0'), false},
  };
  // Each case empties the recorder, so a rejected case cannot see an earlier case's address.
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

// The system's own error text must not reach the page; the fixed sentence replaces it.
TEST_F(Abrir, SiElNavegadorNoArrancaSeDiceSinElErrorDelSistema) {
  falla = true;
  auto c = app.llamar("zv_acceso_abrir",
                      json{{"url", std::string(zavel::comandos::prefijo_del_puente()) + "x"}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "No se pudo abrir el navegador del sistema.");
}

// A non-string argument fails at argument decoding, before the opener is ever called.
TEST_F(Abrir, LaDireccionHaDeSerTexto) {
  auto c = app.llamar("zv_acceso_abrir", json{{"url", 5}});
  EXPECT_EQ(c.texto(),
            "invalid args `url` for command `zv_acceso_abrir`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_TRUE(tomar_abiertas().empty());
}

// With no opener registered, the address goes to the system's `xdg-open` as one argument.
TEST(AbrirConElSistema, SinAbridorRegistradoLaDireccionVaAXdgOpen) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent test runs from sharing the folder.
  const fs::path carpeta =
      fs::temp_directory_path() / ("zavel-acceso-abrir-" + std::to_string(::getpid()));
  fs::create_directories(carpeta);
  // The fake xdg-open writes its argument count and then each argument on its own line to tmp. It
  // then renames tmp to salida, so the reader never sees a half-written file.
  std::ofstream(carpeta / "xdg-open")
      << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (carpeta / "tmp").string() << "\"\nmv \""
      << (carpeta / "tmp").string() << "\" \"" << (carpeta / "salida").string() << "\"\n";
  fs::permissions(carpeta / "xdg-open", fs::perms::owner_all);
  // The saved PATH is empty when unset. Putting the folder first makes the fake shadow any real
  // xdg-open.
  const std::string path_anterior = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (carpeta.string() + ":" + path_anterior).c_str(), 1);

  AplicacionDePrueba app;
  app.poner_manejador(zavel::comandos::despachar_comando);
  // The apostrophe and ampersand would be split or cut by shell parsing. The expected count of 1
  // followed by the exact address shows they arrive intact as a single argument.
  const std::string url = std::string(zavel::comandos::prefijo_del_puente()) + "p=1&s=a'b";
  auto c = app.llamar("zv_acceso_abrir", json{{"url", url}});
  EXPECT_TRUE(c.ok) << c.json;
  // The launch may finish after the call returns, so this polls for up to 500 × 10 ms = 5 s.
  for (int i = 0; i < 500 && !fs::exists(carpeta / "salida"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream f(carpeta / "salida");
  std::stringstream recibido;
  recibido << f.rdbuf();
  EXPECT_EQ(recibido.str(), "1\n" + url + "\n");

  // Without the program, the page gets the sentence and not the system's text.
  ::setenv("PATH", (carpeta / "vacia").c_str(), 1);
  // PATH now names a folder that does not exist, so no xdg-open can be found.
  auto sin = app.llamar("zv_acceso_abrir", json{{"url", url}});
  EXPECT_EQ(sin.texto(), "No se pudo abrir el navegador del sistema.");

  ::setenv("PATH", path_anterior.c_str(), 1);
  // Restores the caller's PATH and removes the fake program.
  fs::remove_all(carpeta);
}

}  // namespace
