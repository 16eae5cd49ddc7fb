// The store commands when the Secret Service cannot serve them: no session bus at all, a
// keyring that is locked, or none made yet (either would otherwise answer every read with
// "nothing").
// Each store command answers its failure sentence, and the program goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"
#ifndef FALLO_ESPERADO
#include <gio/gio.h>

#include "proceso.hpp"
#endif

using nlohmann::json;

namespace {

struct Inaccesible : ::testing::Test {
  Inaccesible() { app.poner_manejador(zavel::comandos::despachar_comando); }

  // Every store command, twice: a failed call must leave nothing behind that breaks the next.
  void cada_orden_falla_con(const std::function<void(const std::string&)>& comprobar) {
    const std::vector<std::pair<std::string, json>> ordenes = {
        {"zv_clave_leer", {{"proveedor", "anthropic"}}},
        {"zv_clave_guardar", {{"proveedor", "anthropic"}, {"valor", "sk-ant-1"}}},
        {"zv_clave_borrar", {{"proveedor", "anthropic"}}},
    };
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
      for (const auto& [orden, args] : ordenes) {
        auto c = app.llamar(orden, args);
        EXPECT_FALSE(c.ok) << orden << " answered " << c.json;
        SCOPED_TRACE(orden);
        comprobar(c.texto());
      }
      auto estado = app.llamar("zv_llavero", json::object());
      EXPECT_TRUE(estado.ok);
      EXPECT_EQ(json::parse(estado.json).at("disponible"), true);
      EXPECT_TRUE(json::parse(estado.json).at("motivo").is_null());
    }
  }

  marco::prueba::AplicacionDePrueba app;
};

#ifdef FALLO_ESPERADO

// Without the check, the search would find nothing and a read would answer null.
TEST_F(Inaccesible, SinLlaveroAbiertoEsUnFalloNoUnaEntradaVacia) {
  cada_orden_falla_con([](const std::string& texto) { EXPECT_EQ(texto, FALLO_ESPERADO); });
}

#else

TEST_F(Inaccesible, SinBusDeSesion) {
  ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under con_llavero.sh";
  cada_orden_falla_con([](const std::string& texto) {
    const std::string prefijo = "Couldn't access platform secure storage: ";
    EXPECT_EQ(texto.substr(0, prefijo.size()), prefijo) << texto;
    EXPECT_GT(texto.size(), prefijo.size()) << "the system's description is missing";
  });
}

TEST_F(Inaccesible, DireccionDeBusSinNadieDetras) {
  ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zavel-bus", 1), 0);
  cada_orden_falla_con([](const std::string& texto) {
    EXPECT_EQ(texto,
              "Couldn't access platform secure storage: Could not connect: No such file or "
              "directory");
  });
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

const std::string kInaccesible = "Couldn't access platform secure storage: ";

// The child's part of the test below, on a bus of its own: the store commands reach the bus
// (which has no Secret Service), the bus goes away under them, and they still answer.
int bus_que_se_cae(pid_t bus) {
  // Held for the whole run, as the window's other users of the session bus hold it.
  GDBusConnection* compartido = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (compartido == nullptr) return 5;
  marco::prueba::AplicacionDePrueba app;
  app.poner_manejador(zavel::comandos::despachar_comando);
  auto antes = app.llamar("zv_clave_leer", json{{"proveedor", "openai"}});
  if (antes.ok || antes.texto().rfind(kInaccesible, 0) != 0) return 2;
  if (kill(bus, SIGTERM) != 0) return 3;
  // Turn the default main context for a while, as the window's main loop does: that is where
  // GLib reports the closed connection (and, if allowed, ends the program).
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  while (std::chrono::steady_clock::now() < hasta) {
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  auto despues = app.llamar("zv_clave_guardar", json{{"proveedor", "openai"}, {"valor", "k"}});
  if (despues.ok || despues.texto().rfind(kInaccesible, 0) != 0) return 4;
  g_object_unref(compartido);
  return 0;
}

TEST(BusQueSeCae, LasOrdenesContestanYElProgramaSigue) {
  auto bus = prueba_llavero::correr({"/usr/bin/dbus-daemon", "--config-file=" BUS_SIN_SERVICIOS,
                                     "--fork", "--print-address=1", "--print-pid=1"});
  ASSERT_EQ(bus.estado, 0) << bus.salida;
  std::istringstream lineas(bus.salida);
  std::string direccion, pid;
  ASSERT_TRUE(std::getline(lineas, direccion) && std::getline(lineas, pid)) << bus.salida;
  char propio[4096];
  ssize_t n = readlink("/proc/self/exe", propio, sizeof propio - 1);
  ASSERT_GT(n, 0);
  propio[n] = '\0';
  auto hijo = prueba_llavero::correr({propio, "--bus-que-se-cae", pid},
                                     {"DBUS_SESSION_BUS_ADDRESS=" + direccion});
  kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);  // in case the child did not get there
  EXPECT_EQ(hijo.estado, 0) << "-1: ended by a signal\n" << hijo.salida;
}

#endif

}  // namespace

#ifndef FALLO_ESPERADO
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--bus-que-se-cae") == 0) {
    return bus_que_se_cae(static_cast<pid_t>(std::atol(argv[2])));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
#endif
