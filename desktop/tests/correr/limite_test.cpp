// Stopping: the time limit (shortened here through the runner's limit parameter) and what
// the script leaves running behind it.
#include <sstream>

#include "ayudas.hpp"
#include "comandos/correr_ejecucion.hpp"

using nlohmann::json;
using zavel::comandos::ejecutar_interprete;
using zavel::comandos::PedidoDeCorrida;
using zavel::comandos::programa;

namespace prueba_correr {
namespace {

using Limite = Corredor;

// Starts `sleep` as a grandchild, prints its pid and a line, then loops forever.
const std::string kBucleConNieto =
    "import subprocess, time\n"
    "nieto = subprocess.Popen(['sleep', '300'])\n"
    "print(nieto.pid, flush=True)\n"
    "print('antes del bucle', flush=True)\n"
    "while True:\n"
    "    time.sleep(0.05)\n";

long primer_numero(const std::string& texto) { return std::stol(texto); }

TEST_F(Limite, AlVencerSeDetieneTodoElGrupoYQuedaLoEscrito) {
  const auto limite = std::chrono::milliseconds(1500);
  auto r = ejecutar_interprete(PedidoDeCorrida{"python", kBucleConNieto, "", *programa("python")},
                               limite);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->vencio_el_tiempo);
  EXPECT_EQ(r->codigo, -1);
  EXPECT_FALSE(r->recortada);
  const auto nieto = primer_numero(r->salida);
  EXPECT_EQ(r->salida, std::to_string(nieto) + "\nantes del bucle\n");
  // Stopped once past the limit, within a pause of the watch plus the collection.
  EXPECT_GT(r->segundos, 1.5);
  EXPECT_LT(r->segundos, 1.5 + 2.0);
  EXPECT_TRUE(proceso_desaparecido(nieto));
  EXPECT_EQ(temporal.entradas(), std::vector<std::string>{});
  EXPECT_EQ(a_json(*r)["vencioElTiempo"], true);
}

// A process the script started keeps the pipes open after the interpreter has ended: the
// reply comes anyway, about a second later, and the leftover is stopped.
TEST_F(Limite, UnNietoQueRetieneLasPipesNoRetieneLaRespuesta) {
  auto r = correr("python",
                  "import subprocess, sys\n"
                  "nieto = subprocess.Popen(['sh', '-c', 'sleep 0.2; echo tarde; sleep 300'])\n"
                  "print(nieto.pid)\n"
                  "sys.exit(4)\n");
  EXPECT_EQ(r["codigo"], 4);
  EXPECT_EQ(r["vencioElTiempo"], false);
  const std::string salida = r["salida"];
  const auto nieto = primer_numero(salida);
  // What it wrote within the grace after the end is kept.
  EXPECT_EQ(salida, std::to_string(nieto) + "\ntarde\n");
  EXPECT_LT(r["segundos"].get<double>(), 10.0);
  EXPECT_TRUE(proceso_desaparecido(nieto));
}

// One that left the process group cannot be stopped with it; the reply still comes.
TEST_F(Limite, UnoQueSalioDelGrupoTampocoRetieneLaRespuesta) {
  auto r = correr("python",
                  "import subprocess\n"
                  "subprocess.Popen(['sleep', '20'], start_new_session=True)\n"
                  "print('listo')\n");
  EXPECT_EQ(r["codigo"], 0);
  EXPECT_EQ(r["salida"], "listo\n");
  EXPECT_LT(r["segundos"].get<double>(), 10.0);
}

}  // namespace
}  // namespace prueba_correr
