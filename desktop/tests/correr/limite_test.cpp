// Stopping: the time limit (shortened here through the runner's limit parameter) and what
// the script leaves running behind it.
#include <sys/prctl.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "ayudas.hpp"
#include "comandos/correr_ejecucion.hpp"
#include "marco/runtime.hpp"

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

// One that left the process group holds the pipes: the reply still comes, and it is ended.
TEST_F(Limite, UnoQueSalioDelGrupoTampocoRetieneLaRespuesta) {
  auto r = correr("python",
                  "import subprocess\n"
                  "p = subprocess.Popen(['sleep', '20'], start_new_session=True)\n"
                  "print(p.pid)\n");
  EXPECT_EQ(r["codigo"], 0);
  const std::string salida = r["salida"];
  EXPECT_EQ(salida, std::to_string(primer_numero(salida)) + "\n");
  EXPECT_LT(r["segundos"].get<double>(), 10.0);
  EXPECT_TRUE(proceso_desaparecido(primer_numero(salida), std::chrono::seconds(1)));
}

// Scripts that leave a sleeper outside their process group and away from the pipes: through
// setsid, and through a shell that puts it in the background and ends (a double fork). Each
// prints the sleeper's pid. The reply does not wait for it, and it does not outlive the run,
// whether the script ends by itself or at the time limit.
TEST_F(Limite, LoQueSalioDelGrupoAcabaConLaCorrida) {
  const std::string setsid =
      "import subprocess\n"
      "p = subprocess.Popen(['setsid', 'sleep', '300'], stdout=subprocess.DEVNULL,\n"
      "                     stderr=subprocess.DEVNULL)\n"
      "print(p.pid, flush=True)\n";
  const std::string doble =
      "import subprocess\n"
      "print(subprocess.check_output(\n"
      "    ['sh', '-c', 'setsid sleep 300 >/dev/null 2>&1 </dev/null & echo $!'],\n"
      "    text=True).strip(), flush=True)\n";
  const std::string bucle = "import time\nwhile True:\n    time.sleep(0.05)\n";
  struct Caso {
    std::string script;
    bool vence;
  };
  const Caso casos[] = {
      {setsid, false}, {doble, false}, {setsid + bucle, true}, {doble + bucle, true}};
  for (const auto& caso : casos) {
    auto r = ejecutar_interprete(PedidoDeCorrida{"python", caso.script, "", *programa("python")},
                                 std::chrono::milliseconds(1500));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->vencio_el_tiempo, caso.vence) << caso.script;
    EXPECT_EQ(r->codigo, caso.vence ? -1 : 0) << r->salida;
    const long dormido = primer_numero(r->salida);
    EXPECT_EQ(r->salida, std::to_string(dormido) + "\n");
    // Far below the sleeper's 300 s: the reply waits for neither the sleeper nor its pipes.
    EXPECT_LT(r->segundos, 10.0) << caso.script;
    EXPECT_TRUE(proceso_desaparecido(dormido, std::chrono::seconds(1))) << caso.script;
  }
  EXPECT_EQ(temporal.entradas(), std::vector<std::string>{});
  // The shell itself adopts no orphans: its own helpers' processes are none of the run's.
  int subreaper = -1;
  ASSERT_EQ(prctl(PR_GET_CHILD_SUBREAPER, &subreaper), 0);
  EXPECT_EQ(subreaper, 0);
}

// More runs than the blocking pool has threads, and then the application ends: the runs that
// still waited for a thread start no interpreter (each would only be stopped at once, and the
// end waits for them all), and every interpreter that did start is ended.
TEST_F(Limite, AlTerminarLasCorridasQueEsperabanNoArrancan) {
  CarpetaDePrueba programas;
  const auto pids = programas.ruta() / "pids";
  poner_programa(programas.ruta(), "python", "echo $$ >> '" + pids.string() + "'\nexec sleep 60\n");
  VariableTemporal p("PATH", programas.ruta().string() + ":/usr/bin:/bin");
  auto arrancados = [&] {
    std::ifstream f(pids);
    std::vector<long> v;
    for (long pid = 0; f >> pid;) v.push_back(pid);
    return v;
  };

  std::vector<std::future<marco::prueba::Contestacion>> corridas;
  corridas.reserve(100);
  for (int i = 0; i < 100; ++i) {
    corridas.push_back(
        app.enviar("zv_correr", json{{"interprete", "python"}, {"script", "x"}, {"datosCsv", ""}}));
  }
  // Once the pool is full, no more start: the count holds for a while.
  std::size_t antes = 0;
  for (int quieto = 0; quieto < 10;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t ahora = arrancados().size();
    quieto = ahora > 0 && ahora == antes ? quieto + 1 : 0;
    antes = ahora;
  }
  ASSERT_LT(antes, corridas.size()) << "every run got a thread: none waited";

  EXPECT_TRUE(marco::Runtime::global().terminar_tareas(
      std::chrono::seconds(30), [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
  for (auto& c : corridas) {
    ASSERT_EQ(c.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const auto r = c.get();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.texto().ends_with(" was cancelled")) << r.texto();
  }
  const auto todos = arrancados();
  EXPECT_EQ(todos.size(), antes);
  for (long pid : todos) EXPECT_TRUE(proceso_desaparecido(pid)) << pid;
  EXPECT_EQ(temporal.entradas(), std::vector<std::string>{});
}

}  // namespace
}  // namespace prueba_correr
