// Memory mapped apart in large pages, through the allocator that containers use.
#include "plataforma/paginas_grandes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(PaginasGrandes, UnaTablaGrandeQuedaAlineadaEnCeroYSeUsaEntera) {
  // Below a quarter of a large page, exactly a quarter, exactly one, and one that ends inside a
  // page: each block is usable to its last byte, zeroed, and the large ones start on a large page.
  for (const std::size_t n :
       {std::size_t{1000}, plataforma::kPaginaGrande / 8, plataforma::kPaginaGrande / 8 * 3 + 5}) {
    std::vector<std::uint64_t, plataforma::AsignadorDePaginasGrandes<std::uint64_t>> v(n);
    if (n * sizeof(std::uint64_t) >= plataforma::kPaginaGrande / 4) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % plataforma::kPaginaGrande, 0u);
    }
    std::uint64_t suma = 0;
    for (std::size_t i = 0; i < n; ++i) {
      suma += v[i];
      v[i] = i;
    }
    EXPECT_EQ(suma, 0u);
    EXPECT_EQ(v.back(), n - 1);
    // Growing moves the values into a new mapping and gives back the old one.
    v.push_back(7);
    EXPECT_EQ(v[n / 2], n / 2);
    EXPECT_EQ(v.back(), 7u);
  }
}

TEST(PaginasGrandes, UnBufferComoUnaRespuestaEmpiezaEnUnaPaginaGrande) {
  // Small ones keep their size; a large one is mapped apart in whole large pages, so its first
  // bytes lie in a large page too (the allocator's header before them), and the hint over it
  // leaves its bytes as they are.
  EXPECT_EQ(plataforma::capacidad_en_paginas_grandes(1000), 1000u);
  const std::size_t pedido = 46'000'000;
  const std::size_t capacidad = plataforma::capacidad_en_paginas_grandes(pedido);
  EXPECT_GE(capacidad, pedido);
  EXPECT_LT(capacidad, pedido + plataforma::kPaginaGrande);
  std::string texto(100, 'x');
  texto.reserve(capacidad);
  plataforma::preferir_paginas_grandes(texto.data(), texto.capacity());
  texto.append(pedido, 'y');
  EXPECT_EQ(texto.substr(98, 4), "xxyy");
  EXPECT_EQ(texto.size(), pedido + 100);
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "el asignador de AddressSanitizer coloca los bloques a su manera";
#else
  EXPECT_LT(reinterpret_cast<std::uintptr_t>(texto.data()) % plataforma::kPaginaGrande, 64u);
#endif
}

}  // namespace
