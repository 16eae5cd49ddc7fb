// What a granted folder may hold besides plain files: links out of it, a link to a sibling, a
// pipe, a device behind a link, a dangling link. Every project and text command answers at
// once, and nothing outside the folder is read, changed or created.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "archivos/archivos_frases.hpp"
#include "entorno.hpp"

namespace prueba {
namespace {

using namespace std::chrono_literals;

const std::string kSecreto = "export SECRETO=1\n";
const std::string kHermano = "# plan\n";

enum class Orden { leer, escribir, abrir_texto, guardar_texto, guardar_bytes };

struct Fixture {
  std::string nombre;  // a name the project rule accepts
  // Makes it in `carpeta`; `fuera` is a folder beside it holding secreto.txt.
  std::function<void(const std::string& carpeta, const std::string& fuera)> crear;
  bool hermano = false;  // a link to a sibling: the command follows it
};

struct Enlaces : Entorno {
  Enlaces() {
    fuera = ruta("fuera");
    fs::create_directory(fuera);
    escribir(fuera + "/secreto.txt", kSecreto);
    fs::last_write_time(fuera + "/secreto.txt",
                        std::chrono::file_clock::now() - std::chrono::hours(24));
  }

  // The outside: the secret's bytes and time, and nothing new created.
  void fuera_intacto(const std::string& caso) {
    EXPECT_EQ(leer(fuera + "/secreto.txt"), kSecreto) << caso;
    EXPECT_LT(fs::last_write_time(fuera + "/secreto.txt"),
              std::chrono::file_clock::now() - std::chrono::hours(1))
        << caso;
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(fuera)) ++n;
    EXPECT_EQ(n, 1u) << caso;
  }

  // One command on one name of the granted folder, answered within 5 s.
  marco::prueba::Contestacion llamar_sobre(Orden orden, const std::string& carpeta,
                                           const std::string& nombre) {
    const std::string elegida = carpeta + "/" + nombre;
    std::future<marco::prueba::Contestacion> f;
    switch (orden) {
      case Orden::leer:
        f = app.enviar("zv_proyecto_leer", json{{"carpeta", carpeta}, {"nombres", {nombre}}});
        break;
      case Orden::escribir:
        f = app.enviar("zv_proyecto_escribir",
                       json{{"carpeta", carpeta},
                            {"archivos", {{{"nombre", nombre}, {"contenido", "nuevo"}}}}});
        break;
      case Orden::abrir_texto:
        app.guion().responder(elegida);
        f = app.enviar("zv_abrir_texto", json::object());
        break;
      case Orden::guardar_texto:
        app.guion().responder(elegida);
        f = app.enviar("zv_guardar_texto", json{{"nombre", nombre}, {"contenido", "nuevo"}});
        break;
      case Orden::guardar_bytes:
        app.guion().responder(elegida);
        f = app.enviar("zv_guardar_bytes",
                       json{{"nombre", nombre}, {"datos", {'n', 'u', 'e', 'v', 'o'}}});
        break;
    }
    if (f.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "no answer within 5 s: " << elegida;
      std::abort();  // a worker is stuck on the file: nothing else can be trusted
    }
    return f.get();
  }

  std::string fuera;
};

// What each command answers for a name that leads out of the folder.
std::string sentencia_de_fuera(Orden orden, const std::string& elegida, const std::string& nombre) {
  switch (orden) {
    case Orden::leer:
      return zavel::archivos::texto_nombre_no_leible(nombre);
    case Orden::escribir:
      return zavel::archivos::texto_nombre_no_escribible(nombre);
    default:
      return zavel::archivos::texto_enlace_fuera(elegida);
  }
}

std::string sentencia_de_tuberia(Orden orden, const std::string& elegida,
                                 const std::string& nombre) {
  switch (orden) {
    case Orden::leer:
      return "";  // an absent entry, not an error
    case Orden::escribir:
      return zavel::archivos::texto_no_se_pudo_escribir(nombre,
                                                        zavel::archivos::kNoEsArchivoCorriente);
    case Orden::abrir_texto:
      return zavel::archivos::texto_no_es_archivo(elegida);
    default:
      return zavel::archivos::texto_no_se_guarda_en(elegida);
  }
}

TEST_F(Enlaces, CadaOrdenContestaYNoTocaNadaFuera) {
  const std::vector<Fixture> fixtures = {
      {"notas.md",
       [](const std::string& c, const std::string& f) {
         fs::create_symlink(f + "/secreto.txt", c + "/notas.md");
       }},
      {"datos.csv",
       [](const std::string& c, const std::string& f) { fs::create_symlink(f, c + "/datos.csv"); }},
      {"informe.json",  // relative, climbing out
       [](const std::string& c, const std::string&) {
         fs::create_symlink("../fuera/secreto.txt", c + "/informe.json");
       }},
      {"README.md",
       [](const std::string& c, const std::string&) {
         escribir(c + "/plan.zavel", kHermano);
         fs::create_symlink("plan.zavel", c + "/README.md");
       },
       true},
      {"tuberia.txt",
       [](const std::string& c, const std::string&) {
         ASSERT_EQ(::mkfifo((c + "/tuberia.txt").c_str(), 0600), 0);
       }},
      {"cero.txt", [](const std::string& c,
                      const std::string&) { fs::create_symlink("/dev/zero", c + "/cero.txt"); }},
      {"roto.R",  // dangling, to a file that would be created outside
       [](const std::string& c, const std::string& f) {
         fs::create_symlink(f + "/nuevo.R", c + "/roto.R");
       }},
  };
  const Orden ordenes[] = {Orden::leer, Orden::escribir, Orden::abrir_texto, Orden::guardar_texto,
                           Orden::guardar_bytes};
  int n = 0;
  for (const auto& fx : fixtures) {
    for (const Orden orden : ordenes) {
      const std::string carpeta = carpeta_concedida("p" + std::to_string(n++));
      fx.crear(carpeta, fuera);
      const std::string elegida = carpeta + "/" + fx.nombre;
      const std::string caso = fx.nombre + " #" + std::to_string(static_cast<int>(orden));
      const auto r = llamar_sobre(orden, carpeta, fx.nombre);

      if (fx.hermano) {
        ASSERT_TRUE(r.ok) << caso << ": " << r.texto();
        if (orden == Orden::leer) {
          EXPECT_EQ(json::parse(r.json)["archivos"][0]["contenido"], kHermano) << caso;
        } else if (orden == Orden::abrir_texto) {
          EXPECT_EQ(json::parse(r.json)["texto"], kHermano) << caso;
        } else {
          // Written through the link into its target; the link stays a link.
          EXPECT_EQ(leer(carpeta + "/plan.zavel"), "nuevo") << caso;
          EXPECT_TRUE(fs::is_symlink(elegida)) << caso;
        }
      } else if (fx.nombre == "tuberia.txt") {
        const auto esperada = sentencia_de_tuberia(orden, elegida, fx.nombre);
        if (esperada.empty()) {
          const json ausente = {{"archivos", {{{"existe", false}, {"nombre", fx.nombre}}}},
                                {"carpeta", carpeta}};
          EXPECT_EQ(r.json, ausente.dump()) << caso;
        } else {
          EXPECT_EQ(r.texto(), esperada) << caso;
        }
        EXPECT_TRUE(fs::is_fifo(elegida)) << caso;
      } else {
        EXPECT_FALSE(r.ok) << caso;
        EXPECT_EQ(r.texto(), sentencia_de_fuera(orden, elegida, fx.nombre)) << caso;
        EXPECT_TRUE(fs::is_symlink(elegida)) << caso;
      }
      fuera_intacto(caso);
    }
  }
}

// Files over the size limit cannot be written: what was there stays byte for byte, and no new
// file is left beside it.
TEST_F(Enlaces, UnaEscrituraFallidaDejaElArchivoAnterior) {
  const std::string carpeta = carpeta_concedida();
  const std::string viejo(3000, 'v');
  escribir(carpeta + "/b.txt", viejo);
  escribir(carpeta + "/figura.png", viejo);
  const std::string grande(8192, 'n');

  struct rlimit antes {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  auto senal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  struct rlimit tope = antes;
  tope.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tope), 0);
  auto r = llamar("zv_proyecto_escribir", {{"carpeta", carpeta},
                                           {"archivos",
                                            {{{"nombre", "a.txt"}, {"contenido", "corto"}},
                                             {{"nombre", "b.txt"}, {"contenido", grande}},
                                             {{"nombre", "c.txt"}, {"contenido", "otro"}}}}});
  app.guion().responder(carpeta + "/figura.png");
  auto g = llamar("zv_guardar_texto", {{"nombre", "figura.png"}, {"contenido", grande}});
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);

  EXPECT_EQ(r.texto(), "no se pudo escribir «b.txt»: File too large (os error 27)");
  EXPECT_EQ(g.texto(), "File too large (os error 27)");
  EXPECT_EQ(leer(carpeta + "/a.txt"), "corto");
  EXPECT_EQ(leer(carpeta + "/b.txt"), viejo);
  EXPECT_EQ(leer(carpeta + "/figura.png"), viejo);
  EXPECT_FALSE(fs::exists(carpeta + "/c.txt"));
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(carpeta)) nombres.push_back(e.path().filename());
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"a.txt", "b.txt", "figura.png"}));
}

}  // namespace
}  // namespace prueba
