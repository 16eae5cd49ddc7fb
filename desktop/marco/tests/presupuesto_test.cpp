#include "marco/presupuesto.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marco {
namespace {

using namespace std::chrono_literals;

// Calls asking the budget on one io_context run by the test thread: each records when it got
// in and keeps its room until the test lets it go.
struct Banco {
  explicit Banco(std::uint64_t total) : presupuesto(total) {}

  void pedir(const std::string& nombre, std::uint64_t bytes) {
    asio::co_spawn(io, entrar(nombre, bytes), asio::detached);
    correr();
  }

  asio::awaitable<void> entrar(std::string nombre, std::uint64_t bytes) {
    Reserva r = co_await presupuesto.reservar(bytes);
    orden.push_back(nombre);
    tenidas[nombre] = std::make_unique<Reserva>(std::move(r));
  }

  void soltar(const std::string& nombre) {
    tenidas.erase(nombre);
    correr();
  }

  // Runs what is ready; a hang shows as a call that never got in, not as a stuck test.
  void correr() {
    io.restart();
    io.run_for(50ms);
  }

  asio::io_context io;
  Presupuesto presupuesto;
  std::vector<std::string> orden;
  std::map<std::string, std::unique_ptr<Reserva>> tenidas;
};

TEST(Presupuesto, CallsWaitInOrderAndGoInAsRoomComesBack) {
  Banco b(100);
  b.pedir("a", 60);
  b.pedir("b", 30);
  b.pedir("c", 50);  // does not fit beside a and b
  b.pedir("d", 5);   // would fit, but does not pass c
  EXPECT_EQ(b.orden, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(b.presupuesto.en_uso(), 90u);
  EXPECT_EQ(b.presupuesto.en_espera(), 2u);

  b.soltar("b");  // 60 held: c still does not fit
  EXPECT_EQ(b.orden.size(), 2u);
  b.soltar("a");  // c and then d fit together
  EXPECT_EQ(b.orden, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(b.presupuesto.en_uso(), 55u);

  b.soltar("c");
  b.soltar("d");
  EXPECT_EQ(b.presupuesto.en_uso(), 0u);
  EXPECT_EQ(b.presupuesto.en_espera(), 0u);
}

TEST(Presupuesto, ACallLargerThanTheWholeRunsAloneOnceTheRestIsBack) {
  Banco b(100);
  b.pedir("pequeña", 10);
  b.pedir("enorme", 1'000);
  b.pedir("después", 1);
  EXPECT_EQ(b.orden, (std::vector<std::string>{"pequeña"}));
  b.soltar("pequeña");
  EXPECT_EQ(b.orden, (std::vector<std::string>{"pequeña", "enorme"}));
  EXPECT_EQ(b.presupuesto.en_uso(), 100u);
  b.soltar("enorme");
  EXPECT_EQ(b.orden.back(), "después");
  EXPECT_EQ(b.presupuesto.en_uso(), 1u);
}

TEST(Presupuesto, NothingAskedGoesInAtOnceAndHoldsNothing) {
  Banco b(10);
  b.pedir("llena", 10);
  b.pedir("vacía", 0);
  EXPECT_EQ(b.orden, (std::vector<std::string>{"llena", "vacía"}));
  EXPECT_EQ(b.presupuesto.en_uso(), 10u);
}

// The room stays with the reply until the channel is done with it, not until the command ends.
class CanalQueGuarda : public CanalDeRespuesta {
 public:
  explicit CanalQueGuarda(std::vector<std::shared_ptr<void>>* destino) : destino_(destino) {}
  void resolver(std::string) override { *destino_ = std::move(retenidos_); }
  void rechazar(std::string) override {}

 private:
  std::vector<std::shared_ptr<void>>* destino_;
};

asio::awaitable<void> responder(Presupuesto& p, Respuesta& r) {
  co_await p.reservar_para(r, 40);
  r.ok_json("1");
}

TEST(Presupuesto, RoomHeldForAReplyComesBackWhenTheBackendLetsItGo) {
  asio::io_context io;
  Presupuesto p(100);
  std::vector<std::shared_ptr<void>> en_camino;
  Respuesta r(std::make_unique<CanalQueGuarda>(&en_camino));
  asio::co_spawn(io, responder(p, r), asio::detached);
  io.run_for(1s);
  EXPECT_TRUE(r.respondida());
  EXPECT_EQ(p.en_uso(), 40u);  // answered, but not yet handed over
  en_camino.clear();
  EXPECT_EQ(p.en_uso(), 0u);
}

}  // namespace
}  // namespace marco
