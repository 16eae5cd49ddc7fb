#include "plataforma/paginas_grandes.hpp"

#include <sys/mman.h>

#include <cstdint>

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

}  // namespace plataforma
