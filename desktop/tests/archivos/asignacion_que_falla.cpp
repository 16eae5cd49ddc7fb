#include "asignacion_que_falla.hpp"

#include <cstdlib>
#include <new>

namespace {

thread_local bool fallar = false;

}  // namespace

void prueba::fallar_la_proxima_asignacion() { fallar = true; }

// Replaces the global allocation of this test program only; new and delete both go through
// malloc and free, so the sanitizers see matching pairs.
void* operator new(std::size_t n) {
  if (fallar) {
    fallar = false;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }
