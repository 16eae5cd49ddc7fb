// Runs a file command's disk work on the blocking pool and names a failed task by command.
#pragma once

#include <string_view>
#include <utility>

#include "marco/runtime.hpp"
#include "zavel/resultado.hpp"

namespace zavel::archivos {

// f() -> Resultado<R>, run on the blocking pool. Gives f's own result; when the task itself
// fails (an exception escaped, or it was cancelled), `prefijo` followed by the runtime's
// description. Call from a command's task.
template <class F>
auto en_el_pool(std::string_view prefijo, F f) -> asio::awaitable<std::invoke_result_t<F&>> {
  auto tarea = co_await marco::esperar_tarea_bloqueante(std::move(f));
  if (!tarea) co_return fallo(std::string(prefijo) + tarea.error());
  co_return std::move(tarea).valor();
}

}  // namespace zavel::archivos
