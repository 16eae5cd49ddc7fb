#include "marco/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace marco {
namespace {

using namespace std::chrono_literals;

asio::awaitable<void> contar(std::atomic<int>& n, std::promise<void>* fin, int total) {
  if (++n == total) fin->set_value();
  co_return;
}

asio::awaitable<void> bloquear(std::shared_future<void> soltar, std::promise<void>* dentro) {
  dentro->set_value();
  soltar.wait();  // a body that holds its worker, as a native dialog does
  co_return;
}

asio::awaitable<void> avisar(std::promise<void>* hecho) {
  hecho->set_value();
  co_return;
}

// A task that holds its worker until `soltar` is set; `en_marcha` once it runs.
struct TareaRetenida {
  explicit TareaRetenida(Runtime& rt) {
    rt.lanzar(bloquear(soltar.get_future().share(), &dentro));
    en_marcha = dentro.get_future().wait_for(10s) == std::future_status::ready;
  }
  std::promise<void> soltar;
  std::promise<void> dentro;
  bool en_marcha = false;
};

TEST(Runtime, EveryTaskOfABurstFromOtherThreadsRunsOnce) {
  Runtime rt(2, 2);
  constexpr int kPorHilo = 2'000;
  std::atomic<int> n{0};
  std::promise<void> fin;
  std::vector<std::thread> hilos;
  for (int h = 0; h < 3; ++h) {
    hilos.emplace_back([&] {
      for (int i = 0; i < kPorHilo; ++i) rt.lanzar(contar(n, &fin, 3 * kPorHilo));
    });
  }
  for (auto& h : hilos) h.join();
  ASSERT_EQ(fin.get_future().wait_for(10s), std::future_status::ready);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(n, 3 * kPorHilo);
}

TEST(Runtime, ATaskThatBlocksHoldsUpNoOther) {
  Runtime rt(2, 2);
  TareaRetenida retenida(rt);
  ASSERT_TRUE(retenida.en_marcha);
  std::promise<void> hecho;
  rt.lanzar(avisar(&hecho));
  EXPECT_EQ(hecho.get_future().wait_for(10s), std::future_status::ready);
  retenida.soltar.set_value();
}

// The end waits for running tasks and refuses new ones meanwhile; a task that outlives the wait
// is reported, and the runtime takes tasks again once none is left.
TEST(Runtime, TerminarTareasEsperaLasQueCorrenYRechazaLasNuevas) {
  Runtime rt(2, 2);
  TareaRetenida retenida(rt);
  ASSERT_TRUE(retenida.en_marcha);
  EXPECT_EQ(rt.tareas_en_curso(), 1u);

  std::promise<void> rechazada;
  int vueltas = 0;
  EXPECT_FALSE(rt.terminar_tareas(50ms, [&] {
    if (++vueltas == 1) rt.lanzar(avisar(&rechazada));  // arrives during the end
    std::this_thread::sleep_for(1ms);
  }));
  EXPECT_TRUE(rt.parada_pedida());
  EXPECT_EQ(rt.tareas_en_curso(), 1u);

  retenida.soltar.set_value();
  EXPECT_TRUE(rt.terminar_tareas(10s, [] { std::this_thread::sleep_for(1ms); }));
  EXPECT_EQ(rt.tareas_en_curso(), 0u);
  EXPECT_NE(rechazada.get_future().wait_for(0s), std::future_status::ready);
  EXPECT_FALSE(rt.parada_pedida());

  std::promise<void> despues;
  rt.lanzar(avisar(&despues));
  EXPECT_EQ(despues.get_future().wait_for(10s), std::future_status::ready);
}

// A job that blocks from start to end goes to the pool as a task: one that holds its thread holds
// up no other, the end waits for it, and one that arrives during the end is dropped unrun.
TEST(Runtime, LosTrabajosBloqueantesCuentanComoTareas) {
  Runtime rt(2, 2);
  std::promise<void> soltar;
  std::promise<void> dentro;
  rt.lanzar_bloqueante([s = soltar.get_future().share(), &dentro] {
    dentro.set_value();
    s.wait();
  });
  ASSERT_EQ(dentro.get_future().wait_for(10s), std::future_status::ready);
  std::promise<void> hecho;
  rt.lanzar_bloqueante([&hecho] { hecho.set_value(); });
  EXPECT_EQ(hecho.get_future().wait_for(10s), std::future_status::ready);

  std::promise<void> rechazado;
  int vueltas = 0;
  EXPECT_FALSE(rt.terminar_tareas(50ms, [&] {
    if (++vueltas == 1) rt.lanzar_bloqueante([&rechazado] { rechazado.set_value(); });
    std::this_thread::sleep_for(1ms);
  }));
  EXPECT_EQ(rt.tareas_en_curso(), 1u);
  soltar.set_value();
  EXPECT_TRUE(rt.terminar_tareas(10s, [] { std::this_thread::sleep_for(1ms); }));
  EXPECT_EQ(rt.tareas_en_curso(), 0u);
  EXPECT_NE(rechazado.get_future().wait_for(0s), std::future_status::ready);
}

}  // namespace
}  // namespace marco
