// The data-file picker and the project-folder commands, with scripted dialogs.
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "comandos/abridor_del_sistema.hpp"
#include "entorno.hpp"

namespace prueba {
namespace {

using zavel::archivos::verificar_autorizada;

using Selector = Entorno;

// Cancelling the picker answers JSON null and grants nothing. The single dialog request is then
// checked for its kind, title and lack of a suggested name, and its five filters are compared name
// by name and extension by extension, in order.
TEST_F(Selector, ElegirArchivoMuestraCincoFiltrosEnOrden) {
  app.guion().responder(std::nullopt);
  auto c = llamar("zv_elegir_archivo", json::object());
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.json, "null");
  EXPECT_EQ(autorizadas->tamano(), 0u);

  ASSERT_EQ(app.guion().tipos(), std::vector<std::string>{"archivo"});
  const auto pedido = app.guion().pedidos().at(0);
  EXPECT_EQ(pedido.titulo, "Abrir datos");
  EXPECT_EQ(pedido.nombre_sugerido, std::nullopt);
  using L = std::vector<std::string>;
  const std::vector<std::pair<std::string, L>> esperados = {
      {"Todos los datos que Zavel abre",
       {"csv", "tsv", "txt", "psv",  "tab", "dat", "xlsx",    "xlsm",  "xltx",    "xltm",
        "dta", "sav", "rds", "json", "fwf", "asc", "parquet", "arrow", "feather", "ipc"}},
      {"Datos delimitados", {"csv", "tsv", "txt", "psv", "tab", "dat"}},
      {"Columnar (Parquet, Arrow)", {"parquet", "arrow", "feather", "ipc"}},
      {"Estadística (Stata, SPSS, R, Excel)",
       {"dta", "sav", "rds", "xlsx", "xlsm", "xltx", "xltm"}},
      {"Ancho fijo", {"fwf", "asc"}}};
  ASSERT_EQ(pedido.filtros.size(), esperados.size());
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    EXPECT_EQ(pedido.filtros[i].nombre, esperados[i].first);
    EXPECT_EQ(pedido.filtros[i].extensiones, esperados[i].second);
  }
}

// Each pick is answered with exactly the text the dialog gave, not a canonical form, so the reply
// differs for the second spelling while the count at the end stays at two.
TEST_F(Selector, ElegirArchivoConcedeLoElegidoYContestaElTextoDelDialogo) {
  escribir(ruta("datos.csv"), "a,b\n1,2\n");
  escribir(ruta("imagen.png"), "x");
  // Granted twice and in another spelling: one entry; an extension in no filter: granted too.
  for (auto elegida : {ruta("datos.csv"), raiz + "//./datos.csv", ruta("imagen.png")}) {
    app.guion().responder(elegida);
    auto c = llamar("zv_elegir_archivo", json::object());
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.json, json(elegida).dump());
    // The page can use the replied text at once.
    auto v = verificar_autorizada(*autorizadas, elegida);
    ASSERT_TRUE(v) << v.error();
  }
  EXPECT_EQ(autorizadas->tamano(), 2u);
}

// A path with a byte that is not valid UTF-8 becomes text with that byte swapped for the UTF-8
// replacement character. The reply and the grant both use that text, so the raw path itself does
// not verify.
TEST_F(Selector, RutaQueNoEsUnicodeLlegaConReemplazoAlPermisoYALaRespuesta) {
  const std::string cruda = ruta("a\xF1.csv");
  escribir(cruda, "x");
  app.guion().responder(cruda);
  auto c = llamar("zv_elegir_archivo", json::object());
  ASSERT_TRUE(c.ok);
  const std::string texto = ruta("a\xEF\xBF\xBD.csv");
  EXPECT_EQ(c.json, json(texto).dump());
  EXPECT_TRUE(verificar_autorizada(*autorizadas, texto));
  EXPECT_FALSE(verificar_autorizada(*autorizadas, cruda));
}

// The cases run in order against one grant list, so concedidas is cumulative. Cancel, a file and a
// missing path grant nothing; the folder grants one; picking it again keeps one; the root brings
// it to two, with an empty nombre because the root has no last component.
TEST_F(Selector, CarpetaElegir) {
  std::filesystem::create_directories(ruta("mi proyecto"));
  escribir(ruta("datos.csv"), "x");
  struct Caso {
    std::optional<std::string> elegida;
    bool ok;
    std::string respuesta;
    std::size_t concedidas;
  };
  const std::vector<Caso> casos = {
      {std::nullopt, true, "null", 0},
      {ruta("datos.csv"), false, "Eso no es una carpeta.", 0},
      {ruta("no-existe"), false, "Eso no es una carpeta.", 0},
      {ruta("mi proyecto"), true,
       json{{"nombre", "mi proyecto"}, {"ruta", ruta("mi proyecto")}}.dump(), 1},
      {ruta("mi proyecto"), true,
       json{{"nombre", "mi proyecto"}, {"ruta", ruta("mi proyecto")}}.dump(), 1},
      {"/", true, R"({"nombre":"","ruta":"/"})", 2},
  };
  for (const auto& caso : casos) {
    app.guion().responder(caso.elegida);
    auto c = llamar("zv_carpeta_elegir", json::object());
    EXPECT_EQ(c.ok, caso.ok) << caso.respuesta;
    // A success is compared as the JSON reply and a failure as the error text.
    EXPECT_EQ(caso.ok ? c.json : c.texto(), caso.respuesta);
    EXPECT_EQ(autorizadas->tamano(), caso.concedidas) << caso.respuesta;
  }
  // Only the first request is checked. It is the cancelled one, so kind, title and filters are set
  // whatever the reply.
  const auto pedido = app.guion().pedidos().at(0);
  EXPECT_EQ(app.guion().tipos().at(0), "carpeta");
  EXPECT_EQ(pedido.titulo, "La carpeta del proyecto");
  EXPECT_TRUE(pedido.filtros.empty());
}

// Pickers the user leaves open hold no worker: with eight of them open, on a runtime of two to
// four workers, a short task command and an inline one still answer at once.
TEST_F(Selector, DialogosAbiertosNoDetienenLasDemasLlamadas) {
  // Held dialogs stay open until soltar, so each of the eight calls below stays pending.
  app.guion().retener(true);
  const std::vector<std::pair<std::string, json>> abiertas = {
      {"zv_elegir_archivo", json::object()},
      {"zv_carpeta_elegir", json::object()},
      {"zv_abrir_texto", json::object()},
      {"zv_guardar_texto", {{"nombre", "plan.zavel"}, {"contenido", "x"}}},
  };
  std::vector<std::future<marco::prueba::Contestacion>> pendientes;
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    // Four commands sent twice give eight pending futures, one per open dialog.
    for (const auto& [orden, args] : abiertas) pendientes.push_back(app.enviar(orden, args));
  }
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits at most ten seconds for every dialog to have actually opened, so the later calls run
  // while all eight are blocked.
  while (app.guion().abiertos() < pendientes.size() && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(app.guion().abiertos(), pendientes.size());

  escribir(ruta("chico.csv"), "a,b\n1,2\n");
  // Granted directly, since no picker can answer while they are all held.
  zavel::archivos::autorizar(*autorizadas, ruta("chico.csv"));
  // Generous bounds: a stalled runtime would not answer for as long as the dialogs stay open.
  auto info = app.enviar("zv_info", json::object());
  auto huella = app.enviar("zv_huella", json{{"ruta", ruta("chico.csv")}});
  ASSERT_EQ(info.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
  ASSERT_EQ(huella.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
  auto h = huella.get();
  EXPECT_TRUE(h.ok) << h.texto();
  EXPECT_TRUE(info.get().ok);

  // The user cancels them all: every one answers null.
  app.guion().soltar();
  // Each future gets ten seconds after the release; null is the same reply a cancelled dialog
  // gives in the other tests.
  for (auto& p : pendientes) {
    ASSERT_EQ(p.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto c = p.get();
    EXPECT_TRUE(c.ok) << c.texto();
    EXPECT_EQ(c.json, "null");
  }
}

// The fixture puts an AbridorDelSistema in the app state. Its abrir records every folder it is
// given under the mutex, then fails when falla is set and succeeds otherwise.
struct Abridor : Entorno {
  Abridor() {
    auto a = std::make_shared<zavel::comandos::AbridorDelSistema>();
    a->abrir = [this](const std::string& carpeta) -> zavel::Resultado<void> {
      std::lock_guard b(mutex);
      abiertas.push_back(carpeta);
      if (falla) return zavel::fallo("spawn failed");
      return {};
    };
    app.estado().poner(a);
  }
  std::mutex mutex;
  // Folders passed to abrir, in call order, including ones whose opening then failed.
  std::vector<std::string> abiertas;
  bool falla = false;
};

// The granted folder, a symlink to it and the same path with a trailing slash all reach the opener
// as the granted folder's own path, and each call answers null.
TEST_F(Abridor, AbreLaFormaCanonicaSinEsperar) {
  auto carpeta = carpeta_concedida();
  std::filesystem::create_directory_symlink(carpeta, ruta("enlace"));
  for (const auto& enviada : {carpeta, ruta("enlace"), carpeta + "/"}) {
    auto c = llamar("zv_carpeta_abrir", {{"carpeta", enviada}});
    ASSERT_TRUE(c.ok) << c.texto();
    EXPECT_EQ(c.json, "null");
  }
  EXPECT_EQ(abiertas, (std::vector<std::string>{carpeta, carpeta, carpeta}));
}

// Every rejection happens before the opener is reached, as the empty abiertas shows. Only the last
// call, with falla set, reaches it, and the opener's own error text is not passed on.
TEST_F(Abridor, Rechazos) {
  auto carpeta = carpeta_concedida();
  escribir(ruta("datos.csv"), "x");
  zavel::archivos::autorizar(*autorizadas, ruta("datos.csv"));
  auto borrada = carpeta_concedida("borrada");
  // Granted first and then deleted, so the grant list holds a path that no longer exists.
  std::filesystem::remove(borrada);
  struct Caso {
    json args;
    std::string error;
  };
  // A granted file is reported as a folder that no longer exists rather than as unauthorised; an
  // empty path and an ungranted one are unauthorised.
  const std::vector<Caso> casos = {
      {{{"carpeta", ruta("otra")}}, kNoAutorizada},
      {{{"carpeta", ""}}, kNoAutorizada},
      // Gone since it was granted: the request no longer canonicalises, so it matches nothing.
      {{{"carpeta", raiz + "/./borrada"}}, kNoAutorizada},
      {{{"carpeta", borrada}}, kNoAutorizada},
      {{{"carpeta", ruta("datos.csv")}}, "Esa carpeta ya no existe."},
      {json::object(),
       "invalid args `carpeta` for command `zv_carpeta_abrir`: command zv_carpeta_abrir missing "
       "required key carpeta"},
  };
  for (const auto& caso : casos) {
    auto c = llamar("zv_carpeta_abrir", caso.args);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(), caso.error) << caso.args.dump();
  }
  EXPECT_TRUE(abiertas.empty());

  falla = true;
  auto c = llamar("zv_carpeta_abrir", {{"carpeta", carpeta}});
  EXPECT_EQ(c.texto(), "No se pudo abrir la carpeta en el sistema.");
}

}  // namespace
}  // namespace prueba
