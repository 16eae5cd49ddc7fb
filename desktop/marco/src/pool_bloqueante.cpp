#include "marco/pool_bloqueante.hpp"

#include <chrono>

namespace marco {

namespace {
// How long a thread left without work looks for more before it sleeps: longer than the gaps
// between the calls of a burst, far shorter than anything a person notices.
constexpr auto kEsperaDespierto = std::chrono::microseconds(200);
// How long the first waiting job waits behind busy threads before another thread is added.
constexpr auto kPlazo = std::chrono::milliseconds(1);
// Looks of the watch at an empty queue before it sleeps: a burst empties the queue often.
constexpr int kVueltasVacias = 20;
}  // namespace

PoolBloqueante::PoolBloqueante(unsigned maximo) : maximo_(maximo < 1 ? 1 : maximo) {}

PoolBloqueante::~PoolBloqueante() {
  parar();
  unir();
}

void PoolBloqueante::poner(FuncionUnica t) {
  std::lock_guard b(mutex_);
  if (parado_) return;
  cola_.push_back({std::move(t), std::chrono::steady_clock::now()});
  en_cola_.store(cola_.size(), std::memory_order_release);
  // Enough threads are on their way to the queue already.
  if (cola_.size() <= libres_ + avisos_) return;
  if (libres_ + avisos_ + ocupados_ == 0) {
    sumar_hilo();
    return;
  }
  // A thread that is awake takes it next, unless it stays busy: then the watch adds one.
  avisar_vigia();
}

bool PoolBloqueante::sumar_hilo() {
  if (dormidos_ > avisos_) {
    ++avisos_;
    despertar_.notify_one();
    return true;
  }
  if (hilos_.size() >= maximo_) return false;
  ++libres_;
  hilos_.emplace_back([this] { bucle(); });
  if (!vigia_hilo_.joinable()) vigia_hilo_ = std::thread([this] { vigilar(); });
  return true;
}

void PoolBloqueante::avisar_vigia() {
  if (!vigia_dormido_) return;
  vigia_dormido_ = false;
  vigia_.notify_one();
}

void PoolBloqueante::bucle() {
  std::unique_lock b(mutex_);
  for (;;) {
    if (!cola_.empty()) {
      FuncionUnica t = std::move(cola_.front().trabajo);
      cola_.pop_front();
      en_cola_.store(cola_.size(), std::memory_order_release);
      --libres_;
      ++ocupados_;
      // This job may block: the ones behind it are watched.
      if (cola_.size() > libres_ + avisos_) avisar_vigia();
      b.unlock();
      t();
      t = {};
      b.lock();
      --ocupados_;
      ++libres_;
      continue;
    }
    if (parado_) break;
    if (buscando_ == 0) {
      ++buscando_;
      b.unlock();
      const auto hasta = std::chrono::steady_clock::now() + kEsperaDespierto;
      while (en_cola_.load(std::memory_order_acquire) == 0 &&
             std::chrono::steady_clock::now() < hasta) {
        std::this_thread::yield();
      }
      b.lock();
      --buscando_;
      if (!cola_.empty() || parado_) continue;
    }
    --libres_;
    ++dormidos_;
    despertar_.wait(b, [this] { return avisos_ > 0 || parado_; });
    --dormidos_;
    if (avisos_ > 0) --avisos_;
    ++libres_;
  }
  --libres_;
}

void PoolBloqueante::vigilar() {
  std::unique_lock b(mutex_);
  int vacias = 0;
  while (!parado_) {
    bool dormir = false;
    if (cola_.empty()) {
      dormir = ++vacias > kVueltasVacias;
    } else {
      vacias = 0;
      const auto limite = cola_.front().llegada + kPlazo;
      if (std::chrono::steady_clock::now() < limite) {
        vigia_.wait_until(b, limite);
        continue;
      }
      // The first job has waited long behind busy threads, which may be blocked. At the
      // maximum, the threads take the queue as they end their jobs.
      if (cola_.size() > libres_ + avisos_ && !sumar_hilo()) dormir = true;
    }
    if (dormir) {
      vacias = 0;
      vigia_dormido_ = true;
      vigia_.wait(b, [this] { return !vigia_dormido_ || parado_; });
    } else {
      vigia_.wait_for(b, kPlazo);
    }
  }
}

void PoolBloqueante::parar() {
  std::deque<Pendiente> sin_empezar;
  {
    std::lock_guard b(mutex_);
    parado_ = true;
    sin_empezar.swap(cola_);
    en_cola_.store(0, std::memory_order_release);
  }
  despertar_.notify_all();
  vigia_.notify_all();
}

void PoolBloqueante::unir() {
  std::vector<std::thread> hilos;
  {
    std::lock_guard b(mutex_);
    hilos.swap(hilos_);
    if (vigia_hilo_.joinable()) hilos.push_back(std::move(vigia_hilo_));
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
