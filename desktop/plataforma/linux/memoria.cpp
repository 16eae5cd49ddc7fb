#include "plataforma/memoria.hpp"

#include <malloc.h>
#include <unistd.h>

#include "plataforma/paginas_grandes.hpp"

namespace plataforma {

namespace {
// Every thread that allocates otherwise gets an arena of its own (up to 8 per core), and an
// arena keeps the peak of what its threads once held: the 64 blocking threads alone can hold
// many times the largest reply. Two rather than one, so that the main thread delivering a reply
// and a command writing the next do not take turns on one lock.
constexpr int kArenas = 2;
// Free memory at the top of an arena stays until this much: a reading frees and takes back tens
// of megabytes as its distinct sets grow. malloc_trim still gives it back after large replies.
constexpr int kRecorte = 256 << 20;
}  // namespace

std::optional<std::uint64_t> memoria_fisica() {
  const long paginas = sysconf(_SC_PHYS_PAGES);
  const long tam = sysconf(_SC_PAGESIZE);
  if (paginas <= 0 || tam <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(paginas) * static_cast<std::uint64_t>(tam);
}

void ajustar_asignador() {
  mallopt(M_ARENA_MAX, kArenas);
  // Blocks up to kMapeoAparte come from the arenas, and freed ones are used again, instead of being
  // mapped and unmapped each time: the first touch of fresh memory costs a page fault per page,
  // which is slow on virtual machines. Larger ones (a whole reply) are still mapped apart.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapeoAparte));
  mallopt(M_TRIM_THRESHOLD, kRecorte);
}

void devolver_memoria_libre() { malloc_trim(0); }

}  // namespace plataforma
