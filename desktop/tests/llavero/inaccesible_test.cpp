// The store commands when the Secret Service cannot serve them: no session bus at all, a
// keyring that is locked, or none made yet (either would otherwise answer every read with
// "nothing").
// Each store command answers its failure sentence, and the program goes on.
#include <cstdlib>

#include <gtest/gtest.h>

#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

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

#endif

}  // namespace
