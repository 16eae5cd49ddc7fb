// The asynchronous runtime: task commands as coroutines on a few worker threads, and a
// separate pool for work that blocks for a long time.
//
// The rule: a task worker never blocks. It only runs coroutine steps. Anything that waits (a
// dialog for the user, a disk read or write, a child process, a socket) is either run on the
// blocking pool through esperar_tarea_bloqueante, or awaited as an operation that another thread
// completes (a dialog is shown by the main thread, which completes the await when the user
// answers). There are only two to four workers: a body that holds one stalls every other call.
#pragma once

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/dispatch.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "marco/pool_bloqueante.hpp"
#include "zavel/resultado.hpp"

namespace marco {

class Runtime {
 public:
  Runtime(unsigned trabajadores, unsigned hilos_bloqueantes);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The process-wide runtime, started on first use. Any thread.
  static Runtime& global();

  asio::io_context::executor_type ejecutor() { return contexto_.get_executor(); }
  PoolBloqueante& bloqueante() { return bloqueante_; }

  // Resumes, on a worker, what waited for blocking work that has ended. Any thread. What ends
  // together resumes together: a burst of short calls costs a worker wake-up per batch rather
  // than one each.
  void reanudar(FuncionUnica continuacion);

  // Starts a task and drops its handle. Any thread. Tasks started from outside the workers
  // queue up for a worker to start one after another, so that a burst of page calls costs
  // neither the main thread nor the workers a thread wake-up per call. While terminar_tareas()
  // runs, the task is dropped unstarted instead (a page call inside it is then rejected by its
  // reply's destructor).
  void lanzar(asio::awaitable<void> tarea);

  // Runs a job that blocks from start to end, with nothing to await, on the blocking pool,
  // counted as a task: no worker is woken for it. While terminar_tareas() runs, the job is
  // dropped unrun instead. The job must not throw. Any thread.
  void lanzar_bloqueante(FuncionUnica trabajo);

  std::uint64_t siguiente_id() { return ++ultimo_id_; }

  // Requested when the application ends. Awaited dialogs are cancelled by it; blocking work
  // that can last (a child process, a socket wait, a long read) polls it and ends early. Any
  // thread.
  std::stop_token parada() const;
  bool parada_pedida() const { return parando_.load(std::memory_order_relaxed); }

  // Tasks started and not yet finished. Any thread.
  std::size_t tareas_en_curso() const;

  // The orderly end of what the application started: stops taking tasks, requests the stop,
  // and waits until every running task has finished, calling `mientras` over and over (the
  // caller's event loop turns there, since dialogs close and replies go out on it). Returns
  // true when no task is left; false when some still ran after `plazo`, and then nothing
  // those tasks use may be destroyed. Afterwards tasks are taken again, under a fresh stop.
  // Call from the thread that delivers the page's calls, never from a worker.
  bool terminar_tareas(std::chrono::milliseconds plazo, const std::function<void()>& mientras);

 private:
  void repartir();
  void reanudar_lote();
  asio::awaitable<void> contada(asio::awaitable<void> tarea);
  void tarea_terminada();

  asio::io_context contexto_;
  asio::executor_work_guard<asio::io_context::executor_type> guarda_;
  PoolBloqueante bloqueante_;
  std::vector<std::thread> trabajadores_;
  std::atomic<std::uint64_t> ultimo_id_{0};
  // Released before the context: tasks not yet handed out hold its executor.
  std::mutex pendientes_mutex_;
  std::deque<asio::awaitable<void>> pendientes_;
  // Workers handing out tasks and not running one, and hand-outs posted and not yet begun.
  unsigned repartidores_ = 0;
  std::mutex reanudar_mutex_;
  std::vector<FuncionUnica> reanudables_;
  bool reanudar_pedido_ = false;

  mutable std::mutex cierre_mutex_;
  std::stop_source parada_;
  bool cerrado_ = false;
  std::size_t en_curso_ = 0;
  std::atomic<bool> parando_{false};  // cheap to poll from blocking work
};

// Thrown by blocking work that gave up because the application is ending; the awaiting task
// then gets "task {id} was cancelled".
struct TareaCancelada : std::runtime_error {
  TareaCancelada() : std::runtime_error("cancelled") {}
};

// The runtime's description of blocking work that did not end normally.
std::string descripcion_de_tarea_fallida(std::uint64_t id, std::exception_ptr fallo);
// Its kind: cancelled, or a fault.
zavel::Clase clase_de_tarea_fallida(const std::exception_ptr& fallo);
// Both, as the failure the awaiting code gets.
zavel::Error error_de_tarea_fallida(std::uint64_t id, const std::exception_ptr& fallo);

namespace detalle {

// Blocking work and what became of it; shared by the awaiting task and the pool thread.
template <class F, class R>
struct TrabajoBloqueante {
  explicit TrabajoBloqueante(F&& f) : funcion(std::move(f)) {}
  F funcion;
  std::optional<R> salida;
  std::exception_ptr fallo;
};

}  // namespace detalle

// Runs f on the blocking pool and awaits it without holding a worker thread. Gives back f's
// own result, or, when f ended by an exception, the failure "task {id} panicked with message
// {mensaje}" (or "task {id} panicked" for a non-standard exception). Call from a task.
//
// g++ 12 destroys a temporary with a destructor twice when it stands inside a co_await
// operand. Pass a named callable, `co_await esperar_tarea_bloqueante(std::move(trabajo))`,
// never a lambda with captures written in the call; this function keeps its own temporaries
// out of its co_await operands for the same reason.
template <class F>
auto esperar_tarea_bloqueante(F f) -> asio::awaitable<zavel::Resultado<std::invoke_result_t<F&>>> {
  using R = std::invoke_result_t<F&>;
  Runtime& rt = Runtime::global();
  const std::uint64_t id = rt.siguiente_id();
  auto trabajo = std::make_shared<detalle::TrabajoBloqueante<F, R>>(std::move(f));
  Runtime* runtime = &rt;
  auto iniciar = [trabajo, runtime](auto manejador) {
    runtime->bloqueante().poner([trabajo, runtime, manejador = std::move(manejador)]() mutable {
      try {
        trabajo->salida.emplace(trabajo->funcion());
      } catch (...) {
        trabajo->fallo = std::current_exception();
      }
      runtime->reanudar([m = std::move(manejador)]() mutable {
        auto ejecutor = asio::get_associated_executor(m);
        asio::dispatch(ejecutor, std::move(m));
      });
    });
  };
  auto espera = asio::async_initiate<const asio::use_awaitable_t<>, void()>(std::move(iniciar),
                                                                            asio::use_awaitable);
  co_await std::move(espera);
  if (trabajo->fallo || !trabajo->salida) {
    co_return error_de_tarea_fallida(id, trabajo->fallo);
  }
  co_return std::move(*trabajo->salida);
}

}  // namespace marco
