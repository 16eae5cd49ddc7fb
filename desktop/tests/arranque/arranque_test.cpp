/*
 * Checks what start-up assembles and how it ends, using the headless backend that records
 * factories, builder steps and the description into an Observacion. arrancar uses the generated
 * context, while arrancar_con takes the context creator as an argument, here one that records its
 * thread or one that throws. The expected results are: services in the order dialog, updater,
 * process; the Autorizadas state, then the window listener, then the call handler; the loop's exit
 * status returned as it is; the context built once on a thread named "crear-contexto" with an 8
 * MiB stack; and exit 101 with a message on stderr when either the context or the build fails.
 */
#include "arranque/arranque.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "archivos/autorizadas.hpp"
#include "backend_sin_ventana.hpp"
#include "configuracion/contexto.hpp"

using namespace prueba_arranque;
using zavel::arranque::arrancar;
using zavel::arranque::arrancar_con;

namespace {

// What the context builder saw of the thread it ran on.
struct HiloObservado {
  // Written on the builder's thread and read on the test's, hence atomic.
  std::atomic<int> llamadas{0};
  std::thread::id hilo;
  std::string nombre;
  std::size_t pila = 0;
};
// Filled by creador_observado; its count is reset by the test that uses it.
HiloObservado observado;

marco::DescripcionDeAplicacion creador_observado(marco::RecursosIncrustados recursos) {
  observado.llamadas++;
  observado.hilo = std::this_thread::get_id();
  // Linux thread names fit in 16 bytes with the terminator, so 32 leaves room.
  char nombre[32] = {};
  pthread_getname_np(pthread_self(), nombre, sizeof nombre);
  observado.nombre = nombre;
  pthread_attr_t atributos;
  // If the attributes can't be read, pila stays 0 and the 8 MiB check fails.
  if (pthread_getattr_np(pthread_self(), &atributos) == 0) {
    pthread_attr_getstacksize(&atributos, &observado.pila);
    pthread_attr_destroy(&atributos);
  }
  return zavel::configuracion::crear_contexto(std::move(recursos));
}

// By value, as the creator type takes it.
marco::DescripcionDeAplicacion creador_que_falla(
    marco::RecursosIncrustados /*recursos*/) {  // NOLINT(performance-unnecessary-value-param)
  throw std::runtime_error("fallo de prueba");
}

}  // namespace

TEST(Arranque, OrdenDeEnsamblado) {
  Observacion obs;
  ASSERT_EQ(arrancar(backend_sin_ventana(obs)), 0);
  EXPECT_EQ(obs.fabricas, (std::vector<std::string>{"dialog", "updater", "process"}));
  // typeid names are implementation-defined, so the expected step is built from typeid rather than
  // written out.
  EXPECT_EQ(obs.pasos, (std::vector<std::string>{
                           "servicio:dialog", "servicio:updater", "servicio:process",
                           std::string("estado:") + typeid(zavel::archivos::Autorizadas).name(),
                           "oyente_de_ventana", "manejador_de_llamadas"}));
}

TEST(Arranque, ElEstadoElOyenteYElManejadorEstanEnSuSitio) {
  Observacion obs;
  obs.en_marcha = [](marco::prueba::AplicacionDePrueba& app) {
    auto autorizadas = app.estado().buscar<zavel::archivos::Autorizadas>();
    ASSERT_TRUE(autorizadas);
    EXPECT_EQ(autorizadas->tamano(), 0u);

    // The listener is the drop hook: a drop grants its paths.
    const auto ruta = std::filesystem::temp_directory_path().string();
    marco::EventoDeVentana soltar;
    soltar.tipo = marco::EventoDeVentana::Tipo::arrastre_soltado;
    soltar.rutas = {ruta};
    app.evento_de_ventana(soltar);
    EXPECT_EQ(autorizadas->tamano(), 1u);
    EXPECT_TRUE(zavel::archivos::verificar_autorizada(*autorizadas, ruta));

    // The call handler leads to the dispatcher: a shell command is taken, an unknown one is not.
    const auto conocida = app.llamar("zv_info", nlohmann::json::object());
    EXPECT_NE(conocida.texto(), marco::texto_orden_desconocida("zv_info"));
    const auto desconocida = app.llamar("zv_nada", nlohmann::json::object());
    EXPECT_FALSE(desconocida.ok);
    EXPECT_EQ(desconocida.texto(), marco::texto_orden_desconocida("zv_nada"));
  };
  ASSERT_EQ(arrancar(backend_sin_ventana(obs)), 0);
  EXPECT_TRUE(obs.construida);
}

TEST(Arranque, ElBackendRecibeElContextoGenerado) {
  Observacion obs;
  ASSERT_EQ(arrancar(backend_sin_ventana(obs)), 0);
  ASSERT_TRUE(obs.descripcion);
  EXPECT_EQ(obs.descripcion->configuracion.ventanas.at(0).etiqueta, "main");
  // The number of allowed commands in the generated permissions.
  EXPECT_EQ(obs.descripcion->permisos.permitidas.size(), 101u);
  EXPECT_NE(obs.descripcion->recursos.buscar("/index.html"), nullptr);
}

TEST(Arranque, DevuelveElEstadoDeSalidaDelBucle) {
  for (int codigo : {0, 3, 42}) {
    Observacion obs;
    EXPECT_EQ(arrancar(backend_sin_ventana(obs, codigo)), codigo);
  }
}

TEST(Arranque, ElContextoSeCreaUnaVezEnSuHiloConPilaDeOchoMiB) {
  observado.llamadas = 0;
  Observacion obs;
  ASSERT_EQ(arrancar_con(backend_sin_ventana(obs), creador_observado), 0);
  EXPECT_EQ(observado.llamadas.load(), 1);
  EXPECT_NE(observado.hilo, std::this_thread::get_id());
  EXPECT_EQ(observado.nombre, "crear-contexto");
  EXPECT_EQ(observado.pila, 8u * 1024 * 1024);
  ASSERT_TRUE(obs.descripcion);
}

TEST(Arranque, UnFalloDelConstructorDelContextoNoLlegaALaVentana) {
  Observacion obs;
  testing::internal::CaptureStderr();
  // The creator throws, so the window is never built and the description never reaches the
  // backend.
  EXPECT_EQ(arrancar_con(backend_sin_ventana(obs), creador_que_falla), 101);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error al crear el contexto generado: fallo de prueba\n");
  EXPECT_FALSE(obs.construida);
  EXPECT_FALSE(obs.descripcion);
}

TEST(ArranqueDeathTest, UnFalloDelConstructorDelContextoTerminaElProcesoCon101) {
  // The threadsafe style re-runs the test binary for the child, which suits a start-up that spawns
  // threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Observacion obs;
  // Reaching the application build would end the child with 77 instead.
  EXPECT_EXIT(std::exit(arrancar_con(backend_sin_ventana(obs, 0, {}, 77), creador_que_falla)),
              testing::ExitedWithCode(101), "error al crear el contexto generado: fallo de prueba");
}

TEST(ArranqueDeathTest, UnFalloAlConstruirLaAplicacionTerminaCon101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Observacion obs;
  // The anchored pattern requires stderr to hold that single line and nothing else.
  EXPECT_EXIT(std::exit(arrancar(backend_sin_ventana(obs, 0, "sin pantalla"))),
              testing::ExitedWithCode(101), "^error al arrancar Zavel: sin pantalla\n$");
}
