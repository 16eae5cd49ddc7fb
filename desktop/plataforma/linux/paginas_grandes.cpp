#include "plataforma/paginas_grandes.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace plataforma {

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
  constexpr std::uintptr_t kGrande = std::uintptr_t{2} << 20;
  const auto desde = (reinterpret_cast<std::uintptr_t>(inicio) + kGrande - 1) & ~(kGrande - 1);
  const auto hasta = (reinterpret_cast<std::uintptr_t>(inicio) + bytes) & ~(kGrande - 1);
  if (hasta <= desde) return;
  // A hint: a refusal (no transparent large pages here) leaves the buffer as it was.
  ::madvise(reinterpret_cast<void*>(desde), hasta - desde, MADV_HUGEPAGE);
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
