#include "plataforma/paginas_grandes.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace plataforma {

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
  constexpr std::size_t kGrande = std::size_t{2} << 20;
  auto* p = static_cast<char*>(inicio);
  // From the first large-page boundary, whole large pages only.
  const std::size_t salto = (kGrande - reinterpret_cast<std::uintptr_t>(p) % kGrande) % kGrande;
  if (bytes <= salto) return;
  const std::size_t largo = (bytes - salto) & ~(kGrande - 1);
  if (largo == 0) return;
  // A hint: a refusal (no transparent large pages here) leaves the buffer as it was.
  ::madvise(p + salto, largo, MADV_HUGEPAGE);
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
