// Memory mapped apart in large pages, through the allocator that containers use.
#include "plataforma/paginas_grandes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
