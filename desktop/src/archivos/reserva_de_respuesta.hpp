// Room in the large-reply budget for the file commands whose replies carry file contents.
// Each waits, without holding a worker, until the reply fits, and the room then stays with
// the call's reply until the page has it. Call each from a command's task, once per call,
// before the read: a call that asked twice could wait on itself.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "marco/llamada.hpp"

namespace zavel::archivos {

// A reply holding about `bytes_de_texto` bytes of text.
asio::awaitable<void> reservar_para_texto(marco::Llamada& llamada, std::uint64_t bytes_de_texto);

// A Base64 reply of up to `tam` bytes of the file at `ruta` from `desde` (the whole file by
// default). Its size is read on the blocking pool; a file that cannot be read reserves nothing,
// and the read itself then answers the error.
asio::awaitable<void> reservar_para_base64(marco::Llamada& llamada, const std::string& ruta,
                                           std::uint64_t desde = 0, std::uint64_t tam = UINT64_MAX);

// The contents of the named files of a project folder, up to `tope` bytes each (larger ones
// are not read). Sizes are read on the blocking pool.
asio::awaitable<void> reservar_para_proyecto(marco::Llamada& llamada, const std::string& carpeta,
                                             const std::vector<std::string>& nombres,
                                             std::uint64_t tope);

}  // namespace zavel::archivos
