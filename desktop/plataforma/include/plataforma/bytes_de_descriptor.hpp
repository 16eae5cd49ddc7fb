// The bytes behind a descriptor handed over by another process (sealed shared memory), copied
// into memory of the caller's: the system copies them straight from its own pages, with no
// mapping to fault in. Needs nothing else of the platform layer, so a module loaded by another
// program can build it in.
#pragma once

#include <cstddef>
#include <optional>

namespace plataforma {

// How many bytes `fd` holds; nothing when the system cannot tell. Any thread.
std::optional<std::size_t> bytes_en(int fd);

// The first `n` bytes `fd` holds, into `destino`; the descriptor's position is left alone.
// False unless all `n` were read. Any thread; blocks as reading the descriptor does.
bool copiar_desde(int fd, void* destino, std::size_t n);

}  // namespace plataforma
