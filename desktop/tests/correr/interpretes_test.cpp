// The real interpreters, Debian's python (python-is-python3) and Rscript (r-base-core).
#include "ayudas.hpp"

using nlohmann::json;

namespace prueba_correr {
namespace {

using Interpretes = Corredor;

const std::string kNota = "\n… (salida recortada por Zavel)";
const std::string kTabla = "grupo,valor\na,1\nb,2\na,4\n";

TEST_F(Interpretes, PythonYRLeenLaTablaEImprimen) {
  auto r = correr("python",
                  "import csv\n"
                  "filas = list(csv.DictReader(open('datos.csv')))\n"
                  "print('suma', sum(int(f['valor']) for f in filas if f['grupo'] == 'a'))\n",
                  kTabla);
  EXPECT_EQ(r["salida"], "suma 5\n");
  EXPECT_EQ(r["codigo"], 0);
  EXPECT_EQ(r["vencioElTiempo"], false);
  EXPECT_EQ(r["programa"], json::array({"python", "py"}));

  r = correr("r",
             "d <- read.csv('datos.csv')\n"
             "cat('suma', sum(d$valor[d$grupo == 'a']), '\\n')\n",
             kTabla);
  EXPECT_EQ(r["salida"], "suma 5 \n");
  EXPECT_EQ(r["codigo"], 0);
  EXPECT_EQ(r["interprete"], "r");
  EXPECT_EQ(r["programa"], json::array({"Rscript"}));
  EXPECT_GT(r["segundos"].get<double>(), 0.0);
}

TEST_F(Interpretes, TodaLaSalidaEstandarAntesQueElError) {
  // Standard error is written first in time; the reply still starts with standard output.
  auto r = correr("python",
                  "import sys, time\n"
                  "sys.stderr.write('b\\n'); sys.stderr.flush(); time.sleep(0.05)\n"
                  "sys.stdout.write('a\\n')\n");
  EXPECT_EQ(r["salida"], "a\nb\n");
  r = correr("r", "message('b')\ncat('a\\n')\n");
  EXPECT_EQ(r["salida"], "a\nb\n");
}

TEST_F(Interpretes, CodigoDeSalida) {
  struct Caso {
    std::string interprete, script;
    int codigo;
  };
  const std::vector<Caso> casos = {
      {"python", "import sys\nsys.exit(3)\n", 3},
      {"r", "quit(status = 3)\n", 3},
      {"python", "raise SystemExit('mal')\n", 1},
      // A run ended by a signal has a status that reads negative: minus the signal number.
      {"python", "import os, signal\nos.kill(os.getpid(), signal.SIGKILL)\n", -9},
      {"python", "import os, signal\nos.kill(os.getpid(), signal.SIGSEGV)\n", -11},
  };
  for (const auto& c : casos) {
    auto r = correr(c.interprete, c.script);
    EXPECT_EQ(r["codigo"], c.codigo) << c.script;
    EXPECT_EQ(r["vencioElTiempo"], false);
  }
  // The interpreter's own failure is a reply, not an error of the command.
  auto r = correr("r", "stop('no hay datos')\n");
  EXPECT_EQ(r["codigo"], 1);
  EXPECT_EQ(r["salida"].get<std::string>().rfind("Error: no hay datos\n", 0), 0u) << r["salida"];
}

TEST_F(Interpretes, LongitudesAlrededorDelCorte) {
  struct Caso {
    std::string script;
    std::string salida;
    bool recortada;
  };
  const std::string x(524'288, 'x');
  const std::vector<Caso> casos = {
      {"import sys\nsys.stdout.write('x' * 524288)\n", x, false},
      {"import sys\nsys.stdout.write('x' * 524289)\n", x + kNota, true},
      // 524,287 bytes and then "é" on standard error: the cut moves before the "é".
      {"import sys\nsys.stdout.write('x' * 524287)\nsys.stderr.write('é')\n", x.substr(1) + kNota,
       true},
      {"import sys\nsys.stdout.buffer.write(b'caf\\xe9 \\xff\\xfe\\n')\n",
       "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\n", false},
  };
  for (const auto& c : casos) {
    auto r = correr("python", c.script);
    const std::string salida = r["salida"];
    EXPECT_EQ(salida.size(), c.salida.size()) << c.script;
    EXPECT_TRUE(salida == c.salida) << c.script;
    EXPECT_EQ(r["recortada"], c.recortada);
  }
}

// Megabytes on both streams: the run is not stopped, nothing blocks, the reply is cut.
TEST_F(Interpretes, VariosMegabytesTerminanSolos) {
  auto r = correr("python",
                  "import sys\n"
                  "for _ in range(4):\n"
                  "    sys.stderr.write('e' * 1048576)\n"
                  "    sys.stdout.write('o' * 1048576)\n");
  EXPECT_EQ(r["vencioElTiempo"], false);
  EXPECT_EQ(r["codigo"], 0);
  EXPECT_EQ(r["recortada"], true);
  EXPECT_TRUE(r["salida"] == std::string(524'288, 'o') + kNota);
  EXPECT_LT(r["segundos"].get<double>(), 60.0);
}

}  // namespace
}  // namespace prueba_correr
