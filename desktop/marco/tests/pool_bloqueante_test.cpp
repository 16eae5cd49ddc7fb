#include "marco/pool_bloqueante.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace marco {
namespace {

using namespace std::chrono_literals;

TEST(PoolBloqueante, EveryJobOfABurstFromSeveralThreadsRunsOnce) {
  PoolBloqueante pool(8);
  constexpr int kPorHilo = 3'000;
  std::atomic<int> n{0};
  std::promise<void> fin;
  std::vector<std::thread> hilos;
  hilos.reserve(4);
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&] {
      for (int i = 0; i < kPorHilo; ++i) {
        // Move-only, as Asio's handlers are.
        pool.poner([&, u = std::make_unique<int>(1)] {
          if ((n += *u) == 4 * kPorHilo) fin.set_value();
        });
      }
    });
  }
  for (auto& h : hilos) h.join();
  ASSERT_EQ(fin.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_LE(pool.hilos(), 8u);
}

// Jobs that block take a thread each: the next job never waits behind them, up to the maximum,
// and once the maximum is reached it waits for one of them to end.
TEST(PoolBloqueante, AJobNeverWaitsBehindOnesThatBlock) {
  PoolBloqueante pool(3);
  std::promise<void> soltar;
  std::shared_future<void> suelto = soltar.get_future().share();
  std::atomic<int> dentro{0};
  for (int i = 0; i < 2; ++i) {
    pool.poner([&, suelto] {
      ++dentro;
      suelto.wait();
    });
  }
  std::promise<void> tercero;
  pool.poner([&] { tercero.set_value(); });
  EXPECT_EQ(tercero.get_future().wait_for(10s), std::future_status::ready);

  pool.poner([&, suelto] { suelto.wait(); });
  std::promise<void> quinto;
  auto hecho = quinto.get_future();
  pool.poner([&] { quinto.set_value(); });
  EXPECT_EQ(hecho.wait_for(100ms), std::future_status::timeout);
  soltar.set_value();
  EXPECT_EQ(hecho.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(dentro, 2);
}

// Short jobs that come faster than one thread runs them wait for the awake threads rather than
// each starting a thread of its own.
TEST(PoolBloqueante, ShortJobsInABurstShareAFewThreads) {
  PoolBloqueante pool(64);
  constexpr int kTrabajos = 2'000;
  std::atomic<int> n{0};
  std::promise<void> fin;
  for (int i = 0; i < kTrabajos; ++i) {
    pool.poner([&] {
      const auto hasta = std::chrono::steady_clock::now() + 5us;
      while (std::chrono::steady_clock::now() < hasta) {
      }
      if (++n == kTrabajos) fin.set_value();
    });
  }
  ASSERT_EQ(fin.get_future().wait_for(10s), std::future_status::ready);
  // About one more per millisecond of waiting: far from one each, even on a loaded machine.
  EXPECT_LT(pool.hilos(), 40u);
}

// A job that waits behind a thread that blocks is started by the pool itself, with no other
// job put after it.
TEST(PoolBloqueante, AJobBehindABlockedThreadStartsWithNothingElseComing) {
  PoolBloqueante pool(4);
  std::promise<void> soltar;
  std::promise<void> dentro;
  pool.poner([&, s = soltar.get_future().share()] {
    dentro.set_value();
    s.wait();
  });
  ASSERT_EQ(dentro.get_future().wait_for(10s), std::future_status::ready);
  std::promise<void> segundo;
  pool.poner([&] { segundo.set_value(); });
  EXPECT_EQ(segundo.get_future().wait_for(10s), std::future_status::ready);
  soltar.set_value();
}

// A thread wakes for work that comes after it fell asleep.
TEST(PoolBloqueante, AJobAfterAQuietSpellStillRuns) {
  PoolBloqueante pool(2);
  for (int i = 0; i < 3; ++i) {
    std::promise<void> hecho;
    pool.poner([&] { hecho.set_value(); });
    ASSERT_EQ(hecho.get_future().wait_for(10s), std::future_status::ready);
    std::this_thread::sleep_for(20ms);
  }
}

// Stopping lets the running job end and drops the ones not started, destroying them unrun.
TEST(PoolBloqueante, StoppingDropsJobsNotStarted) {
  auto pool = std::make_unique<PoolBloqueante>(1);
  std::promise<void> dentro;
  std::promise<void> soltar;
  pool->poner([&, s = soltar.get_future().share()] {
    dentro.set_value();
    s.wait();
  });
  ASSERT_EQ(dentro.get_future().wait_for(10s), std::future_status::ready);
  auto testigo = std::make_shared<int>(0);
  std::atomic<bool> corrio{false};
  pool->poner([&corrio, t = testigo] { corrio = true; });
  EXPECT_EQ(testigo.use_count(), 2);
  pool->parar();
  EXPECT_EQ(testigo.use_count(), 1);
  soltar.set_value();
  pool.reset();
  EXPECT_FALSE(corrio);
}

}  // namespace
}  // namespace marco
