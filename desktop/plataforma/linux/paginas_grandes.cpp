#include "plataforma/paginas_grandes.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace plataforma {

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
  if (bytes == 0) return;
  // From the small page that holds the first byte to the one that holds the last: a large page
  // is only used where a whole one lies inside, so nothing far from the buffer changes.
  const auto pagina = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  auto* p = static_cast<char*>(inicio);
  char* desde = p - reinterpret_cast<std::uintptr_t>(p) % pagina;
  char* fin = p + bytes;
  const std::size_t cola = reinterpret_cast<std::uintptr_t>(fin) % pagina;
  if (cola != 0) fin += pagina - cola;
  const std::size_t salto =
      (kPaginaGrande - reinterpret_cast<std::uintptr_t>(desde) % kPaginaGrande) % kPaginaGrande;
  if (fin - desde < static_cast<std::ptrdiff_t>(salto + kPaginaGrande)) return;  // no whole one
  // A hint: a refusal (no transparent large pages here) leaves the buffer as it was.
  ::madvise(desde, static_cast<std::size_t>(fin - desde), MADV_HUGEPAGE);
}

std::size_t capacidad_en_paginas_grandes(std::size_t bytes) {
  if (bytes < kMapeoAparte) return bytes;
  // The allocator adds a header of two words to a block it maps apart and rounds the mapping up
  // to whole small pages; a mapping of whole large pages is placed on a large-page boundary.
  constexpr std::size_t kCabecera = 64;
  return (bytes + kCabecera + kPaginaGrande - 1) / kPaginaGrande * kPaginaGrande - kCabecera;
}

namespace {
std::size_t redondear(std::size_t bytes) {
  return (bytes + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
}
}  // namespace

void* mapear_paginas_grandes(std::size_t bytes) {
  const std::size_t tam = redondear(bytes);
  // A large page more than needed, then the ends cut off: the mapping starts on a large page.
  void* m = ::mmap(nullptr, tam + kPaginaGrande, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<char*>(m);
  const std::size_t salto =
      (kPaginaGrande - reinterpret_cast<std::uintptr_t>(base) % kPaginaGrande) % kPaginaGrande;
  char* inicio = base + salto;
  if (salto > 0) ::munmap(base, salto);
  if (const std::size_t cola = kPaginaGrande - salto; cola > 0) ::munmap(inicio + tam, cola);
  ::madvise(inicio, tam, MADV_HUGEPAGE);
  return inicio;
}

void desmapear_paginas_grandes(void* p, std::size_t bytes) noexcept {
  ::munmap(p, redondear(bytes));
}

}  // namespace plataforma
