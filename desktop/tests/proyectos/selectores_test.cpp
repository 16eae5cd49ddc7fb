// The data-file picker and the project-folder commands, with scripted dialogs.
#include <filesystem>
#include <mutex>
#include <vector>

#include "comandos/abridor_del_sistema.hpp"
#include "entorno.hpp"

namespace prueba {
namespace {

using zavel::archivos::verificar_autorizada;

using Selector = Entorno;

TEST_F(Selector, ElegirArchivoMuestraCincoFiltrosEnOrden) {
  app.guion().responder(std::nullopt);
  auto c = llamar("zv_elegir_archivo", json::object());
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.json, "null");
  EXPECT_EQ(autorizadas->tamano(), 0u);

  ASSERT_EQ(app.guion().tipos(), std::vector<std::string>{"archivo"});
  const auto pedido = app.guion().pedidos().at(0);
  EXPECT_EQ(pedido.titulo, "Abrir datos");
  EXPECT_EQ(pedido.nombre_sugerido, "");
  using L = std::vector<std::string>;
  const std::vector<std::pair<std::string, L>> esperados = {
      {"Todos los datos que Zavel abre",
       {"csv", "tsv", "txt", "psv", "tab", "dat", "xlsx", "xlsm", "xltx", "xltm", "dta", "sav",
        "rds", "json", "fwf", "asc", "parquet", "arrow", "feather", "ipc"}},
      {"Datos delimitados", {"csv", "tsv", "txt", "psv", "tab", "dat"}},
      {"Columnar (Parquet, Arrow)", {"parquet", "arrow", "feather", "ipc"}},
      {"Estadística (Stata, SPSS, R, Excel)", {"dta", "sav", "rds", "xlsx", "xlsm", "xltx", "xltm"}},
      {"Ancho fijo", {"fwf", "asc"}}};
  ASSERT_EQ(pedido.filtros.size(), esperados.size());
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    EXPECT_EQ(pedido.filtros[i].nombre, esperados[i].first);
    EXPECT_EQ(pedido.filtros[i].extensiones, esperados[i].second);
  }
}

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
    EXPECT_EQ(caso.ok ? c.json : c.texto(), caso.respuesta);
    EXPECT_EQ(autorizadas->tamano(), caso.concedidas) << caso.respuesta;
  }
  const auto pedido = app.guion().pedidos().at(0);
  EXPECT_EQ(app.guion().tipos().at(0), "carpeta");
  EXPECT_EQ(pedido.titulo, "La carpeta del proyecto");
  EXPECT_TRUE(pedido.filtros.empty());
}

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
  std::vector<std::string> abiertas;
  bool falla = false;
};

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

TEST_F(Abridor, Rechazos) {
  auto carpeta = carpeta_concedida();
  escribir(ruta("datos.csv"), "x");
  zavel::archivos::autorizar(*autorizadas, ruta("datos.csv"));
  auto borrada = carpeta_concedida("borrada");
  std::filesystem::remove(borrada);
  struct Caso {
    json args;
    std::string error;
  };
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
