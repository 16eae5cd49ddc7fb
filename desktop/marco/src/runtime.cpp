#include "marco/runtime.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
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
  bloqueante_.parar();
  bloqueante_.unir();
}

Runtime& Runtime::global() {
  // A few workers are enough: task bodies move their slow parts to the blocking pool. The
  // pool is large because a call holds one thread for its whole length (a sign-in wait, an
  // interpreter run, a file read), and several may be in flight at once. Never destroyed:
  // unfinished tasks end with the process.
  static Runtime* rt = new Runtime(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u), 64);
  return *rt;
}

std::stop_token Runtime::parada() const {
  std::lock_guard b(cierre_mutex_);
  return parada_.get_token();
}

std::size_t Runtime::tareas_en_curso() const {
  std::lock_guard b(cierre_mutex_);
  return en_curso_;
}

void Runtime::tarea_terminada() {
  std::lock_guard b(cierre_mutex_);
  --en_curso_;
}

asio::awaitable<void> Runtime::contada(asio::awaitable<void> tarea) {
  // Counted down however the task ends.
  struct AlTerminar {
    Runtime* rt;
    ~AlTerminar() { rt->tarea_terminada(); }
  } al_terminar{this};
  co_await std::move(tarea);
}

bool Runtime::terminar_tareas(std::chrono::milliseconds plazo,
                              const std::function<void()>& mientras) {
  std::stop_source parada;
  {
    std::lock_guard b(cierre_mutex_);
    cerrado_ = true;
    parada = parada_;
    parando_ = true;
  }
  // Outside the lock: the stop callbacks close dialogs, whose tasks then end and count down.
  parada.request_stop();
  const auto hasta = std::chrono::steady_clock::now() + plazo;
  while (tareas_en_curso() > 0 && std::chrono::steady_clock::now() < hasta) mientras();
  std::lock_guard b(cierre_mutex_);
  if (en_curso_ > 0) return false;
  cerrado_ = false;
  parada_ = std::stop_source();
  parando_ = false;
  return true;
}

void Runtime::lanzar(asio::awaitable<void> tarea) {
  {
    std::lock_guard b(cierre_mutex_);
    if (cerrado_) return;
    ++en_curso_;
  }
  if (contexto_.get_executor().running_in_this_thread()) {
    asio::co_spawn(contexto_, contada(std::move(tarea)), asio::detached);
    return;
  }
  bool pedir = false;
  {
    std::lock_guard b(pendientes_mutex_);
    pendientes_.push_back(contada(std::move(tarea)));
    if (repartidores_ == 0) {
      ++repartidores_;
      pedir = true;
    }
  }
  if (pedir) asio::post(contexto_, [this] { repartir(); });
}

void Runtime::repartir() {
  // Calls come in bursts: this worker starts what arrives, each task running here until its
  // first wait, and waits a moment for more before the next start has to wake a worker again.
  // A body that blocks (a native dialog) must hold up no other call: while a task runs here,
  // another worker is asked to go on with what is left, unless one already is.
  auto hasta = std::chrono::steady_clock::now() + kEsperaDeReparto;
  std::unique_lock b(pendientes_mutex_);
  for (;;) {
    if (!pendientes_.empty()) {
      asio::awaitable<void> tarea = std::move(pendientes_.front());
      pendientes_.pop_front();
      --repartidores_;
      const bool relevo = !pendientes_.empty() && repartidores_ == 0;
      if (relevo) ++repartidores_;
      b.unlock();
      if (relevo) asio::post(contexto_, [this] { repartir(); });
      asio::co_spawn(contexto_, std::move(tarea), asio::detached);
      b.lock();
      ++repartidores_;
      hasta = std::chrono::steady_clock::now() + kEsperaDeReparto;
      continue;
    }
    if (std::chrono::steady_clock::now() >= hasta) {
      --repartidores_;
      return;
    }
    b.unlock();
    std::this_thread::yield();
    b.lock();
  }
}

void Runtime::lanzar_bloqueante(FuncionUnica trabajo) {
  {
    std::lock_guard b(cierre_mutex_);
    if (cerrado_) return;
    ++en_curso_;
  }
  // Counted down however the job ends, run or dropped by a stopped pool.
  struct Descontar {
    void operator()(Runtime* rt) const { rt->tarea_terminada(); }
  };
  bloqueante_.poner([cuenta = std::unique_ptr<Runtime, Descontar>(this),
                     t = std::move(trabajo)]() mutable { t(); });
}

void Runtime::reanudar(FuncionUnica continuacion) {
  bool pedir = false;
  {
    std::lock_guard b(reanudar_mutex_);
    reanudables_.push_back(std::move(continuacion));
    pedir = !std::exchange(reanudar_pedido_, true);
  }
  if (pedir) asio::post(contexto_, [this] { reanudar_lote(); });
}

void Runtime::reanudar_lote() {
  // On a worker, each continuation runs here until its next wait.
  for (;;) {
    std::vector<FuncionUnica> lote;
    {
      std::lock_guard b(reanudar_mutex_);
      lote.swap(reanudables_);
      if (lote.empty()) {
        reanudar_pedido_ = false;
        return;
      }
    }
    for (auto& c : lote) c();
  }
}

std::string descripcion_de_tarea_fallida(std::uint64_t id, std::exception_ptr fallo) {
  const std::string base = "task " + std::to_string(id);
  if (!fallo) return base + " was cancelled";
  try {
    std::rethrow_exception(fallo);
  } catch (const TareaCancelada&) {
    return base + " was cancelled";
  } catch (const std::exception& e) {
    return base + " panicked with message " + e.what();
  } catch (...) {
  }
  return base + " panicked";
}

zavel::Clase clase_de_tarea_fallida(const std::exception_ptr& fallo) {
  if (!fallo) return zavel::Clase::cancelada;
  try {
    std::rethrow_exception(fallo);
  } catch (const TareaCancelada&) {
    return zavel::Clase::cancelada;
  } catch (...) {
  }
  return zavel::Clase::fallo_de_tarea;
}

zavel::Error error_de_tarea_fallida(std::uint64_t id, const std::exception_ptr& fallo) {
  return zavel::fallo(descripcion_de_tarea_fallida(id, fallo), clase_de_tarea_fallida(fallo));
}

}  // namespace marco
