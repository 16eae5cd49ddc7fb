// Blocking work of a command: run on the blocking pool and awaited without holding a worker, or
// run in place by a blocking command.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "marco/runtime.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

namespace detalle {
template <class R>
struct Aplanado {
  using tipo = Resultado<R>;
};
template <class T>
struct Aplanado<Resultado<T>> {
  using tipo = Resultado<T>;
};
}  // namespace detalle

// trabajo() -> Resultado<R> (or a plain R), run on the blocking pool: gives its own result, or,
// when the task itself failed (an exception escaped, or it was cancelled), `prefijo` followed by
// the runtime's description. Call from a command's task.
//
// The work is taken by reference to a named local and moved from. g++ 12 destroys a temporary
// that has a destructor twice when it stands inside a co_await operand, so a lambda with
// captures written in the call would be destroyed twice; a reference makes that a compile error:
//
//   auto leer = [a = std::move(abierto)]() mutable { return a.leer_todo(kTope); };
//   auto bytes = co_await en_el_pool(kPrefijo, leer);
//
// Everything else in the operand is trivially destructible.
template <class F>
auto en_el_pool(std::string_view prefijo, F& trabajo)
    -> asio::awaitable<typename detalle::Aplanado<std::invoke_result_t<F&>>::tipo> {
  auto tarea = co_await marco::esperar_tarea_bloqueante(std::move(trabajo));
  if (!tarea) {
    Error e = std::move(tarea).como_error();
    e.texto.insert(0, prefijo);
    co_return e;
  }
  co_return std::move(tarea).valor();
}

// The same for the body of a blocking command, already on a pool thread: trabajo() runs here,
// and an exception that escapes it gives the same failure as on the pool.
template <class F>
auto en_este_hilo(std::string_view prefijo, F& trabajo) ->
    typename detalle::Aplanado<std::invoke_result_t<F&>>::tipo {
  const std::uint64_t id = marco::Runtime::global().siguiente_id();
  std::exception_ptr escapada;
  try {
    return trabajo();
  } catch (...) {
    escapada = std::current_exception();
  }
  Error e = marco::error_de_tarea_fallida(id, escapada);
  e.texto.insert(0, prefijo);
  return e;
}

}  // namespace zavel::comandos
