// The process-control service.
#include "marco/servicios.hpp"

#include <gtest/gtest.h>

#include <future>

#include "marco/prueba/aplicacion_de_prueba.hpp"

namespace {

using marco::Llamada;
using marco::prueba::AplicacionDePrueba;
using marco::prueba::Contestacion;

class Canal : public marco::CanalDeRespuesta {
 public:
  explicit Canal(std::promise<Contestacion>& p) : p_(p) {}
  void resolver(std::string json) override { p_.set_value({true, std::move(json)}); }
  void rechazar(std::string json) override { p_.set_value({false, std::move(json)}); }

 private:
  std::promise<Contestacion>& p_;
};

Contestacion atender(marco::ServicioNativo& s, AplicacionDePrueba& app, std::string_view op,
                     nlohmann::json args) {
  std::promise<Contestacion> p;
  auto f = p.get_future();
  s.atender(op,
            Llamada{"plugin:" + std::string(s.nombre()) + "|" + std::string(op), std::move(args),
                    marco::Respuesta(std::make_unique<Canal>(p)), &app, "main"});
  return f.get();
}

TEST(ServicioDeProceso, SalirConElCodigoDeLaPagina) {
  auto s = marco::crear_servicio_de_proceso();
  EXPECT_EQ(s->nombre(), "process");
  struct Caso {
    nlohmann::json args;
    bool ok;
    std::optional<int> codigo;
  };
  const std::vector<Caso> casos = {
      {{{"code", 3}}, true, 3},
      {{{"code", -2}}, true, -2},
      {nlohmann::json::object(), true, 0},
      {{{"code", 1.5}}, false, std::nullopt},
      {{{"code", 4294967296LL}}, false, std::nullopt},
  };
  for (const auto& caso : casos) {
    AplicacionDePrueba app;
    auto c = atender(*s, app, "exit", caso.args);
    EXPECT_EQ(c.ok, caso.ok) << caso.args.dump();
    EXPECT_EQ(app.codigo_de_salida(), caso.codigo) << caso.args.dump();
  }
}

TEST(ServicioDeProceso, ReiniciarTerminaElBucleYQuedaAnotado) {
  auto s = marco::crear_servicio_de_proceso();
  AplicacionDePrueba app;
  EXPECT_FALSE(marco::reinicio_pedido());
  EXPECT_TRUE(marco::reiniciar_si_se_pidio());  // nothing asked: nothing done
  auto c = atender(*s, app, "restart", nlohmann::json::object());
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(app.codigo_de_salida(), 0);
  EXPECT_TRUE(marco::reinicio_pedido());

  c = atender(*s, app, "kill", nlohmann::json::object());
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "process.kill is not an operation of the process service");
}

}  // namespace
