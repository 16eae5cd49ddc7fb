// Finding the interpreter: the shell's own folder, then PATH in order; stub programs only.
#include <fstream>

#include "ayudas.hpp"
#include "plataforma/proceso_actual.hpp"
#include "plataforma/proceso_hijo.hpp"

using nlohmann::json;

namespace prueba_correr {
namespace {

// The parenthesised part of each message is the reason from the last lookup attempt, here "program
// not found".
const std::string kNoPython =
    "no se encontró «python» ni «py» en el PATH (program not found). Zavel no trae Python "
    "dentro: usa el que tengas instalado. · En Windows, «python3» a secas es el alias de la "
    "Microsoft Store y no ejecuta nada; hace falta Python instalado o el lanzador «py».";
const std::string kNoR =
    "no se encontró «Rscript» en el PATH (program not found). Zavel no trae R dentro: usa el que "
    "tengas instalado. · En Windows el instalador de R no añade Rscript al PATH: hay que añadir "
    "la carpeta bin de R a mano.";

// Adds two empty folders, a and b, to hold stub programs or serve as PATH entries.
struct Busqueda : Corredor {
  CarpetaDePrueba a, b;
  // The script text does not matter here, since the stubs ignore it.
  json args(const std::string& interprete) {
    return {{"interprete", interprete}, {"script", "x"}, {"datosCsv", ""}};
  }
};

TEST_F(Busqueda, SoloPyEnElPathCorrePyYProgramaNombraLosDos) {
  // The stub prints its argument count and first argument, which shows that the interpreter
  // receives exactly one argument, the script file "analisis.py".
  poner_programa(b.ruta(), "py", "/bin/echo \"py $# $1\"\n");
  // Empty entries and a missing folder are skipped.
  VariableTemporal p("PATH",
                     ":" + (a.ruta() / "no-existe").string() + "::" + b.ruta().string() + ":");
  auto c = llamar(args("python"));
  ASSERT_TRUE(c.ok) << c.texto();
  auto r = json::parse(c.json);
  EXPECT_EQ(r["salida"], "py 1 analisis.py\n");
  // "programa" lists the names tried for python, in order.
  EXPECT_EQ(r["programa"], json::array({"python", "py"}));
}

TEST_F(Busqueda, SinNingunoLaFraseEntera) {
  VariableTemporal p("PATH", a.ruta().string());
  auto c = llamar(args("python"));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), kNoPython);
  c = llamar(args("r"));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), kNoR);
  // Not even a PATH at all.
  unsetenv("PATH");
  c = llamar(args("r"));
  EXPECT_EQ(c.texto(), kNoR);
}

// Only the last attempt's description is reported: here `py` exists but cannot start.
TEST_F(Busqueda, UnFalloAlEmpezarPasaAlSiguienteYSeInformaElUltimo) {
  {
    // The file is found and executable, but starting it fails because its interpreter line points
    // at nothing.
    std::ofstream(a.ruta() / "py") << "#!/no/existe/interprete\n";
    std::filesystem::permissions(a.ruta() / "py", std::filesystem::perms::owner_all);
    VariableTemporal p("PATH", a.ruta().string());
    auto c = llamar(args("python"));
    EXPECT_FALSE(c.ok);
    // The reason reported is the start failure (ENOENT), not "program not found".
    EXPECT_EQ(c.texto(),
              "no se encontró «python» ni «py» en el PATH (No such file or directory "
              "(os error 2)). Zavel no trae Python dentro: usa el que tengas "
              "instalado. · En Windows, «python3» a secas es el alias de la Microsoft "
              "Store y no ejecuta nada; hace falta Python instalado o el lanzador «py».");
  }
  {
    // `python` cannot start, so `py` runs.
    std::filesystem::rename(a.ruta() / "py", a.ruta() / "python");
    poner_programa(b.ruta(), "py", "/bin/echo py\n");
    VariableTemporal p("PATH", a.ruta().string() + ":" + b.ruta().string());
    // The failing file is now named python, so the search falls through to py in b.
    auto c = llamar(args("python"));
    ASSERT_TRUE(c.ok) << c.texto();
    EXPECT_EQ(json::parse(c.json)["salida"], "py\n");
  }
}

TEST_F(Busqueda, LaPrimeraEntradaDelPathQueLoTieneGana) {
  poner_programa(a.ruta(), "Rscript", "/bin/echo primera\n");
  poner_programa(b.ruta(), "Rscript", "/bin/echo segunda\n");
  // A file that cannot be run does not count, nor does a folder of that name.
  CarpetaDePrueba c0;
  // A plain ofstream creates the file without execute permission.
  std::ofstream(c0.ruta() / "Rscript") << "no ejecutable";
  CarpetaDePrueba c1;
  std::filesystem::create_directory(c1.ruta() / "Rscript");
  // The order is the non-executable file, then the folder, then a and b; only a's Rscript should
  // run.
  VariableTemporal p("PATH", c0.ruta().string() + ":" + c1.ruta().string() + ":" +
                                 a.ruta().string() + ":" + b.ruta().string());
  auto c = llamar(args("r"));
  ASSERT_TRUE(c.ok) << c.texto();
  auto r = json::parse(c.json);
  EXPECT_EQ(r["salida"], "primera\n");
  // For R, only the name Rscript is tried.
  EXPECT_EQ(r["programa"], json::array({"Rscript"}));
}

// The shell's own folder comes before PATH.
TEST_F(Busqueda, LaCarpetaDelProgramaVaAntesQueElPath) {
  const auto propia = plataforma::carpeta_del_ejecutable();
  ASSERT_TRUE(propia);
  const std::filesystem::path stub = std::filesystem::path(*propia) / "py";
  // Refuses to run if a real py already sits next to the test executable, since the test would
  // overwrite and then delete it.
  ASSERT_FALSE(std::filesystem::exists(stub));
  poner_programa(*propia, "py", "/bin/echo propia\n");
  // Removes the stub even when an ASSERT below returns early.
  struct Borrar {
    std::filesystem::path p;
    ~Borrar() { std::filesystem::remove(p); }
  } borrar{stub};
  poner_programa(a.ruta(), "py", "/bin/echo path\n");
  VariableTemporal p("PATH", a.ruta().string());
  auto c = llamar(args("python"));
  ASSERT_TRUE(c.ok) << c.texto();
  EXPECT_EQ(json::parse(c.json)["salida"], "propia\n");
  // The lookup function gives the same answer as the command.
  EXPECT_EQ(plataforma::buscar_programa("py"), stub.string());
}

TEST_F(Busqueda, LasEntradasRelativasSeLeenDesdeLaCarpetaActual) {
  poner_programa(a.ruta(), "Rscript", "/bin/echo relativa\n");
  const auto actual = std::filesystem::current_path();
  // The current folder is restored before any ASSERT, because an early return would otherwise
  // leave the process in a different folder.
  std::filesystem::current_path(a.ruta().parent_path());
  // The PATH entry is only the folder's name, which is relative to the current folder.
  VariableTemporal p("PATH", a.ruta().filename().string());
  auto c = llamar(args("r"));
  std::filesystem::current_path(actual);
  ASSERT_TRUE(c.ok) << c.texto();
  EXPECT_EQ(json::parse(c.json)["salida"], "relativa\n");
}

}  // namespace
}  // namespace prueba_correr
