#include "marco/runtime.hpp"

#include <algorithm>

namespace marco {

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
  asio::co_spawn(contexto_, std::move(tarea), asio::detached);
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
