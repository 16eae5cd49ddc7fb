// The shape of every command whose reply carries a file's contents: opened and checked on the
// blocking pool, room for the reply waited for, then read on the pool. The room is known before a
// byte is read, and nothing is read when the open or the check fails.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "archivos/reserva_de_respuesta.hpp"
#include "comandos/en_el_pool.hpp"
#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace zavel::archivos {

// abrir() -> Resultado<A>; medir(const A&) -> the bytes of text the reply will hold;
// leer(A&) -> Resultado<std::string>, the reply. `abrir` and `leer` are named locals, moved from
// (see comandos::en_el_pool); a failed task is named with `prefijo`. Call from a command's task.
template <class Abrir, class Medir, class Leer>
asio::awaitable<Resultado<std::string>> abrir_reservar_y_leer(marco::Llamada& llamada,
                                                              std::string_view prefijo,
                                                              Abrir& abrir, Medir medir,
                                                              Leer& leer) {
  auto abierto = co_await comandos::en_el_pool(prefijo, abrir);
  if (!abierto) co_return std::move(abierto).como_error();
  co_await reservar_para_texto(llamada, medir(*abierto));
  auto trabajo = [a = std::move(abierto).valor(), l = std::move(leer)]() mutable { return l(a); };
  co_return co_await comandos::en_el_pool(prefijo, trabajo);
}

}  // namespace zavel::archivos
