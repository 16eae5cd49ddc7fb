// Threads with a chosen name and stack size.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "zavel/resultado.hpp"

namespace plataforma {

// Runs `cuerpo` on a new thread with a reserved stack of `pila` bytes, named `nombre` (cut to
// the system's limit, 15 bytes on Linux), and waits until it ends. `cuerpo` must not throw.
// Fails, without running `cuerpo`, with the system's description ("{message} (os error {n})")
// when the thread cannot be created. Any thread.
zavel::Resultado<void> correr_en_hilo_propio(std::string_view nombre, std::size_t pila,
                                             std::function<void()> cuerpo);

}  // namespace plataforma
