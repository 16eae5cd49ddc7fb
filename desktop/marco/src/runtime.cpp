#include "marco/runtime.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace marco {

namespace {
constexpr auto kEsperaDeReparto = std::chrono::microseconds(200);
}  // namespace

Runtime::Runtime(unsigned trabajadores, unsigned hilos_bloqueantes)
    : guarda_(asio::make_work_guard(contexto_)), bloqueante_(hilos_bloqueantes) {
  for (unsigned i = 0; i < trabajadores; ++i) {
    trabajadores_.emplace_back([this] { contexto_.run(); });
  }
}

Runtime::~Runtime() {
  guarda_.reset();
  contexto_.stop();
  for (auto& t : trabajadores_) t.join();
  bloqueante_.stop();
  bloqueante_.join();
}

Runtime& Runtime::global() {
  // A few workers are enough: task bodies move their slow parts to the blocking pool. The
  // pool is large because a call holds one thread for its whole length (a sign-in wait, an
  // interpreter run, a file read), and several may be in flight at once. Never destroyed:
  // unfinished tasks end with the process.
  static Runtime* rt = new Runtime(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u), 64);
  return *rt;
}

void Runtime::lanzar(asio::awaitable<void> tarea) {
  if (contexto_.get_executor().running_in_this_thread()) {
    asio::co_spawn(contexto_, std::move(tarea), asio::detached);
    return;
  }
  bool pedir = false;
  {
    std::lock_guard b(pendientes_mutex_);
    pendientes_.push_back(std::move(tarea));
    pedir = !std::exchange(reparto_pedido_, true);
  }
  if (pedir) asio::post(contexto_, [this] { repartir(); });
}

void Runtime::repartir() {
  // Calls come in bursts: this worker hands out what arrives and waits a moment for more
  // before the next start has to wake a worker again. Each task is posted, not run here: a
  // body that blocks (a native dialog) must hold up no other call.
  auto hasta = std::chrono::steady_clock::now() + kEsperaDeReparto;
  for (;;) {
    std::vector<asio::awaitable<void>> lote;
    {
      std::lock_guard b(pendientes_mutex_);
      lote.swap(pendientes_);
      if (lote.empty() && std::chrono::steady_clock::now() >= hasta) {
        reparto_pedido_ = false;
        return;
      }
    }
    if (lote.empty()) {
      std::this_thread::yield();
      continue;
    }
    for (auto& tarea : lote) {
      asio::post(contexto_, [this, t = std::move(tarea)]() mutable {
        asio::co_spawn(contexto_, std::move(t), asio::detached);
      });
    }
    hasta = std::chrono::steady_clock::now() + kEsperaDeReparto;
  }
}

std::string descripcion_de_tarea_fallida(std::uint64_t id, std::exception_ptr fallo) {
  const std::string base = "task " + std::to_string(id);
  if (!fallo) return base + " was cancelled";
  try {
    std::rethrow_exception(fallo);
  } catch (const std::exception& e) {
    return base + " panicked with message " + e.what();
  } catch (...) {
  }
  return base + " panicked";
}

}  // namespace marco
