// The orderly end: the start-up's whole path on the headless backend, with the window closed
// while a 1 GiB reading, an open picker, an interpreter run and a sign-in wait are in flight. Under
// AddressSanitizer a task that reached the destroyed application would stop the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "arranque/arranque.hpp"
#include "configuracion/contexto.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"
#include "marco/runtime.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using marco::prueba::AplicacionDePrueba;
using marco::prueba::Contestacion;
using nlohmann::json;

template <class F>
bool esperar_a(F listo, std::chrono::milliseconds tope = 30s) {
  const auto limite = std::chrono::steady_clock::now() + tope;
  while (!listo()) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

struct Cierre : ::testing::Test {
  Cierre() {
    std::string plantilla = (fs::temp_directory_path() / "zavel-cierre-XXXXXX").string();
    raiz = ::mkdtemp(plantilla.data());
    // An interpreter that only says it started and then sleeps, found first on the PATH.
    fs::create_directory(raiz + "/bin");
    const std::string interprete = raiz + "/bin/python";
    std::ofstream(interprete) << "#!/bin/sh\ntouch '" << raiz << "/corriendo'\nexec sleep 120\n";
    ::chmod(interprete.c_str(), 0755);
    const char* antes = std::getenv("PATH");
    path_de_antes = antes ? antes : "";
    ::setenv("PATH", (raiz + "/bin:" + path_de_antes).c_str(), 1);
  }
  ~Cierre() override {
    ::setenv("PATH", path_de_antes.c_str(), 1);
    std::error_code ec;
    fs::remove_all(raiz, ec);
  }

  // 1 GiB of a small table, the same MiB over and over.
  std::string hacer_grande() {
    const std::string grande = raiz + "/grande.csv";
    std::string mib = "x,y,z\n";
    while (mib.size() < (1u << 20)) mib += std::to_string(mib.size()) + ",0.5,texto\n";
    mib.resize(1u << 20);
    mib.back() = '\n';
    std::ofstream f(grande, std::ios::binary);
    for (int i = 0; i < 1024; ++i) f.write(mib.data(), static_cast<std::streamsize>(mib.size()));
    return grande;
  }

  std::string raiz;
  std::string path_de_antes;
};

bool hay_progreso(const AplicacionDePrueba& app) {
  for (const auto& [evento, carga] : app.eventos()) {
    if (evento == "zv://progreso") return true;
  }
  return false;
}

// Closing the window (the loop ends with 0) and the page's exit request (its code) while the
// calls are in flight: every call is answered, the application goes only after its tasks, and
// the status is the loop's.
TEST_F(Cierre, CerrarConLlamadasEnCursoTerminaEnOrden) {
  const std::string grande = hacer_grande();
  for (const int codigo : {0, 7}) {
    SCOPED_TRACE(codigo);
    fs::remove(raiz + "/corriendo");
    std::vector<std::future<Contestacion>> llamadas;
    auto destruida = std::make_shared<std::atomic<bool>>(false);
    auto bucle = [&](AplicacionDePrueba& app) {
      app.guion().retener(true);
      marco::EventoDeVentana soltar;
      soltar.tipo = marco::EventoDeVentana::Tipo::arrastre_soltado;
      soltar.rutas = {grande};
      app.evento_de_ventana(soltar);
      llamadas.push_back(app.enviar("zv_abrir", json{{"ruta", grande}}));
      llamadas.push_back(app.enviar("zv_elegir_archivo", json::object()));
      llamadas.push_back(app.enviar(
          "zv_correr", json{{"interprete", "python"}, {"script", "pass"}, {"datosCsv", "a\n1\n"}}));
      auto escucha = app.llamar("zv_acceso_escuchar", json::object());
      EXPECT_TRUE(escucha.ok) << escucha.texto();
      const auto puerto = json::parse(escucha.json).value("puerto", 0);
      llamadas.push_back(app.enviar("zv_acceso_esperar", json{{"puerto", puerto}}));
      // Each is under way: the reading reports progress, the picker is open, the run started
      // (the sign-in wait has nothing to show).
      EXPECT_TRUE(esperar_a([&] { return hay_progreso(app); }));
      EXPECT_TRUE(esperar_a([&] { return app.guion().abiertos() == 1; }));
      EXPECT_TRUE(esperar_a([&] { return fs::exists(raiz + "/corriendo"); }));
      for (auto& l : llamadas) EXPECT_NE(l.wait_for(0s), std::future_status::ready);
      return codigo;
    };
    const auto inicio = std::chrono::steady_clock::now();
    const int salida = zavel::arranque::arrancar_con(
        marco::prueba::backend_de_prueba(bucle, destruida), zavel::configuracion::crear_contexto);
    EXPECT_EQ(salida, codigo);
    EXPECT_TRUE(*destruida);
    // Stopped, not waited out: the run alone would take two minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 60s);

    ASSERT_EQ(llamadas.size(), 4u);
    for (auto& l : llamadas) ASSERT_EQ(l.wait_for(0s), std::future_status::ready);
    auto abrir = llamadas[0].get();
    EXPECT_FALSE(abrir.ok);
    EXPECT_TRUE(abrir.texto().starts_with("no se pudo ejecutar la lectura: task "))
        << abrir.texto();
    EXPECT_TRUE(abrir.texto().ends_with(" was cancelled")) << abrir.texto();
    auto elegir = llamadas[1].get();
    EXPECT_TRUE(elegir.ok);
    EXPECT_EQ(elegir.json, "null");
    auto correr = llamadas[2].get();
    EXPECT_FALSE(correr.ok);
    EXPECT_TRUE(correr.texto().ends_with(" was cancelled")) << correr.texto();
    auto acceso = llamadas[3].get();
    EXPECT_FALSE(acceso.ok);
    EXPECT_TRUE(acceso.texto().starts_with("no se pudo esperar la vuelta del acceso: task "))
        << acceso.texto();
    EXPECT_TRUE(acceso.texto().ends_with(" was cancelled")) << acceso.texto();
  }
}

// Blocking work that does not look at the stop: the end waits for it.
asio::awaitable<void> retenida(std::shared_future<void> soltar) {
  auto trabajo = [soltar] {
    soltar.wait();
    return 0;
  };
  auto r = co_await marco::esperar_tarea_bloqueante(std::move(trabajo));
  EXPECT_TRUE(r);
}

// A call that arrives while the tasks are ending is refused, not started; afterwards the
// runtime takes calls again (a restart in the same process builds a new application).
TEST_F(Cierre, LasLlamadasDuranteElCierreSeRechazan) {
  std::future<Contestacion> tarde;
  std::future<Contestacion> despues;
  auto bucle = [&](AplicacionDePrueba& app) {
    std::promise<void> soltar;
    marco::Runtime::global().lanzar(retenida(soltar.get_future().share()));
    // The end starts on another thread; the call comes in while it waits for the held work.
    std::thread fin([] {
      EXPECT_TRUE(
          marco::Runtime::global().terminar_tareas(10s, [] { std::this_thread::sleep_for(1ms); }));
    });
    EXPECT_TRUE(esperar_a([] { return marco::Runtime::global().parada_pedida(); }));
    tarde = app.enviar("zv_elegir_archivo", json::object());
    EXPECT_EQ(app.guion().pedidos().size(), 0u);
    soltar.set_value();
    fin.join();
    despues = app.enviar("zv_huella", json{{"ruta", "/no/concedida"}});
    return 0;
  };
  EXPECT_EQ(zavel::arranque::arrancar_con(marco::prueba::backend_de_prueba(bucle),
                                          zavel::configuracion::crear_contexto),
            0);
  ASSERT_EQ(tarde.wait_for(0s), std::future_status::ready);
  EXPECT_FALSE(tarde.get().ok);
  ASSERT_EQ(despues.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(despues.get().texto(),
            "Zavel sólo abre archivos que hayas elegido en el diálogo o soltado en la ventana.");
}

}  // namespace
