// Room in the large-reply budget for the file commands whose replies carry file contents.
// It waits, without holding a worker, until the reply fits, and the room then stays with
// the call's reply until the page has it. Call it from a command's task, once per call,
// after the file is open and sized and before it is read: a call that asked twice could wait on
// itself.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>

#include "marco/llamada.hpp"

namespace zavel::archivos {

// A reply holding about `bytes_de_texto` bytes of text.
asio::awaitable<void> reservar_para_texto(marco::Llamada& llamada, std::uint64_t bytes_de_texto);

}  // namespace zavel::archivos
