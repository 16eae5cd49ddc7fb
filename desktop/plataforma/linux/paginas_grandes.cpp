#include "plataforma/paginas_grandes.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace plataforma {

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
  constexpr std::uintptr_t kGrande = std::uintptr_t{2} << 20;
  const auto desde = (reinterpret_cast<std::uintptr_t>(inicio) + kGrande - 1) & ~(kGrande - 1);
  const auto hasta = (reinterpret_cast<std::uintptr_t>(inicio) + bytes) & ~(kGrande - 1);
  if (hasta <= desde) return;
  // A hint: a refusal (no transparent large pages here) leaves the buffer as it was.
  ::madvise(reinterpret_cast<void*>(desde), hasta - desde, MADV_HUGEPAGE);
}

}  // namespace plataforma
