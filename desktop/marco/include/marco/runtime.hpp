// The asynchronous runtime: task commands as coroutines on a few worker threads, and a
// separate pool for work that blocks for a long time.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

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
  asio::thread_pool& bloqueante() { return bloqueante_; }

  // Starts a task and drops its handle. Any thread.
  void lanzar(asio::awaitable<void> tarea);

  std::uint64_t siguiente_id() { return ++ultimo_id_; }

 private:
  asio::io_context contexto_;
  asio::executor_work_guard<asio::io_context::executor_type> guarda_;
  asio::thread_pool bloqueante_;
  std::vector<std::thread> trabajadores_;
  std::atomic<std::uint64_t> ultimo_id_{0};
};

// The runtime's description of blocking work that did not end normally.
std::string descripcion_de_tarea_fallida(std::uint64_t id, std::exception_ptr fallo);

// Runs f on the blocking pool and awaits it without holding a worker thread. Gives back f's
// own result, or, when f ended by an exception, the failure "task {id} panicked with message
// {mensaje}" (or "task {id} panicked" for a non-standard exception). Call from a task.
template <class F>
auto esperar_tarea_bloqueante(F f) -> asio::awaitable<zavel::Resultado<std::invoke_result_t<F&>>> {
  using R = std::invoke_result_t<F&>;
  Runtime& rt = Runtime::global();
  const std::uint64_t id = rt.siguiente_id();
  std::exception_ptr fallo;
  std::optional<R> salida;
  try {
    // The coroutine runs on the pool and the caller resumes on its own executor. The job and
    // the operation are named locals: g++ 12 destroys a lambda temporary inside a co_await
    // operand twice, which frees its captures twice.
    auto trabajo = [f = std::move(f)]() mutable -> asio::awaitable<std::optional<R>> {
      co_return std::optional<R>(f());
    };
    auto operacion =
        asio::co_spawn(rt.bloqueante().get_executor(), std::move(trabajo), asio::use_awaitable);
    salida = co_await std::move(operacion);
  } catch (...) {
    fallo = std::current_exception();
  }
  if (fallo || !salida) co_return zavel::fallo(descripcion_de_tarea_fallida(id, fallo));
  co_return std::move(*salida);
}

}  // namespace marco
