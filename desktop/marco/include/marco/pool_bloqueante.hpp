// The threads that run blocking work (a dialog wait, a child process, a file read), each job
// holding one thread for its whole length.
//
// Page calls come in bursts of short jobs, and on this kind of machine waking a sleeping thread
// costs far more than most of those jobs. So a job wakes a sleeping thread (or starts a new one)
// only when no thread is awake at all; while one is, jobs wait for it. One thread left without
// work looks at the queue again for a moment before it sleeps (only one: many looking at once
// take the cores that the main thread and the engine's threads need). A job that may block must
// still hold up no other for long: a watch thread, awake while jobs wait, adds a thread when
// the first waiting job has waited a millisecond, and another each millisecond after that, up to
// the maximum.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace marco {

// A move-only void() callable (std::function wants a copyable one; Asio's handlers are not).
class FuncionUnica {
 public:
  FuncionUnica() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FuncionUnica>>>
  FuncionUnica(F f) : f_(std::make_unique<Con<std::decay_t<F>>>(std::move(f))) {}  // NOLINT
  void operator()() { (*f_)(); }
  explicit operator bool() const { return f_ != nullptr; }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void operator()() = 0;
  };
  template <class F>
  struct Con final : Base {
    explicit Con(F f) : f(std::move(f)) {}
    void operator()() override { f(); }
    F f;
  };
  std::unique_ptr<Base> f_;
};

class PoolBloqueante {
 public:
  explicit PoolBloqueante(unsigned maximo);
  // Stops and joins; jobs not yet started are destroyed unrun.
  ~PoolBloqueante();
  PoolBloqueante(const PoolBloqueante&) = delete;
  PoolBloqueante& operator=(const PoolBloqueante&) = delete;

  // Runs f() on a pool thread. Any thread.
  void poner(FuncionUnica f);

  // Threads end after their current job; jobs not yet started stay unrun. Any thread.
  void parar();
  // Waits for every thread to end. Not from a pool thread.
  void unir();

  // Threads started so far (they are started on demand). Any thread.
  std::size_t hilos() const;

 private:
  struct Pendiente {
    FuncionUnica trabajo;
    std::chrono::steady_clock::time_point llegada;
  };

  void bucle();
  void vigilar();
  // With the lock held. Wakes a sleeping thread or starts one; false at the maximum.
  bool sumar_hilo();
  // With the lock held: the watch looks again, if it sleeps.
  void avisar_vigia();

  const unsigned maximo_;
  mutable std::mutex mutex_;
  std::condition_variable despertar_;
  std::condition_variable vigia_;
  std::deque<Pendiente> cola_;
  std::vector<std::thread> hilos_;
  std::thread vigia_hilo_;
  // Threads awake without a job (on their way to the queue or looking at it), threads running a
  // job, threads asleep, wake-ups sent that no sleeper has taken yet, and threads looking at the
  // queue before they sleep.
  unsigned libres_ = 0;
  unsigned ocupados_ = 0;
  unsigned dormidos_ = 0;
  unsigned avisos_ = 0;
  unsigned buscando_ = 0;
  bool vigia_dormido_ = false;
  bool parado_ = false;
  // The queue's length, read without the lock by threads that look before sleeping.
  std::atomic<std::size_t> en_cola_{0};
};

}  // namespace marco
