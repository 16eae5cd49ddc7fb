// The machine's memory and the process's allocator.
#pragma once

#include <cstdint>
#include <optional>

namespace plataforma {

// Bytes of physical memory; nothing when the system cannot tell. Any thread.
std::optional<std::uint64_t> memoria_fisica();

// Sets the allocator up for the whole process: few per-thread arenas, and freed blocks kept for
// reuse rather than given back at once. The program and the data library's tools call it alike,
// so that their figures are the program's. Main thread, at start, before other threads exist.
void ajustar_asignador();

// Gives the allocator's free memory back to the system. Any thread; costs a walk over the
// heap, so call it after large frees, not per call.
void devolver_memoria_libre();

}  // namespace plataforma
