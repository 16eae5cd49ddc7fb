#include "plataforma/memoria.hpp"

#include <malloc.h>
#include <unistd.h>

namespace plataforma {

namespace {
// Every thread that allocates otherwise gets an arena of its own (up to 8 per core), and an
// arena keeps the peak of what its threads once held: the 64 blocking threads alone can hold
// many times the largest reply. Two arenas keep the contention of the few busy threads low.
constexpr int kArenas = 2;
// Large buffers (replies, file contents) go straight to the system and back on free, rather
// than moving the threshold up as glibc does by default after the first large free.
constexpr int kUmbralDeMmap = 1 << 20;
}  // namespace

std::optional<std::uint64_t> memoria_fisica() {
  const long paginas = sysconf(_SC_PHYS_PAGES);
  const long tam = sysconf(_SC_PAGESIZE);
  if (paginas <= 0 || tam <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(paginas) * static_cast<std::uint64_t>(tam);
}

void ajustar_asignador() {
  mallopt(M_ARENA_MAX, kArenas);
  mallopt(M_MMAP_THRESHOLD, kUmbralDeMmap);
}

void devolver_memoria_libre() { malloc_trim(0); }

}  // namespace plataforma
