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

// Room counted by the caller, in bytes.
struct Sitio {
  std::uint64_t bytes;
};
asio::awaitable<void> reservar_para_texto(marco::Llamada& llamada, Sitio sitio);

// The room of reservar_para_texto(llamada, bytes_de_texto).
Sitio sitio_de_texto(std::uint64_t bytes_de_texto);

// A reply that carries `bytes` of a file as Base64, the bytes handed to the page in shared
// memory and encoded there: the shared memory, the page's process's copy of the bytes and the
// text it makes of them, beside the other members.
Sitio sitio_de_base64_en_memoria(std::uint64_t bytes);

}  // namespace zavel::archivos
