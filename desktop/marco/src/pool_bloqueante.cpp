#include "marco/pool_bloqueante.hpp"

#include <chrono>

namespace marco {

namespace {
// How long a thread left without work looks for more before it sleeps: longer than the gaps
// between the calls of a burst, far shorter than anything a person notices.
constexpr auto kEsperaDespierto = std::chrono::microseconds(200);
}  // namespace

PoolBloqueante::PoolBloqueante(unsigned maximo) : maximo_(maximo < 1 ? 1 : maximo) {}

PoolBloqueante::~PoolBloqueante() {
  parar();
  unir();
}

void PoolBloqueante::poner(FuncionUnica t) {
  std::lock_guard b(mutex_);
  if (parado_) return;
  cola_.push_back(std::move(t));
  en_cola_.store(cola_.size(), std::memory_order_release);
  // Enough threads are on their way to the queue already.
  if (cola_.size() <= libres_ + avisos_) return;
  if (dormidos_ > avisos_) {
    ++avisos_;
    despertar_.notify_one();
  } else if (hilos_.size() < maximo_) {
    ++libres_;
    hilos_.emplace_back([this] { bucle(); });
  }
}

void PoolBloqueante::bucle() {
  std::unique_lock b(mutex_);
  for (;;) {
    if (!cola_.empty()) {
      FuncionUnica t = std::move(cola_.front());
      cola_.pop_front();
      en_cola_.store(cola_.size(), std::memory_order_release);
      --libres_;
      b.unlock();
      t();
      t = {};
      b.lock();
      ++libres_;
      continue;
    }
    if (parado_) break;
    b.unlock();
    const auto hasta = std::chrono::steady_clock::now() + kEsperaDespierto;
    while (en_cola_.load(std::memory_order_acquire) == 0 &&
           std::chrono::steady_clock::now() < hasta) {
      std::this_thread::yield();
    }
    b.lock();
    if (!cola_.empty() || parado_) continue;
    --libres_;
    ++dormidos_;
    despertar_.wait(b, [this] { return avisos_ > 0 || parado_; });
    --dormidos_;
    if (avisos_ > 0) --avisos_;
    ++libres_;
  }
  --libres_;
}

void PoolBloqueante::parar() {
  std::deque<FuncionUnica> sin_empezar;
  {
    std::lock_guard b(mutex_);
    parado_ = true;
    sin_empezar.swap(cola_);
    en_cola_.store(0, std::memory_order_release);
  }
  despertar_.notify_all();
}

void PoolBloqueante::unir() {
  std::vector<std::thread> hilos;
  {
    std::lock_guard b(mutex_);
    hilos.swap(hilos_);
  }
  for (auto& h : hilos) {
    if (h.joinable()) h.join();
  }
}

std::size_t PoolBloqueante::hilos() const {
  std::lock_guard b(mutex_);
  return hilos_.size();
}

}  // namespace marco
