// Memory mapped apart in large pages, through the allocator that containers use.
#include "plataforma/paginas_grandes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

TEST(PaginasGrandes, DosMitadesCompartenUnaPaginaGrandeYLaLibreSeUsaOtraVez) {
  char* a = static_cast<char*>(plataforma::tomar_media_pagina_grande());
  char* b = static_cast<char*>(plataforma::tomar_media_pagina_grande());
  EXPECT_EQ(std::max(a, b) - std::min(a, b),
            static_cast<std::ptrdiff_t>(plataforma::kMediaPaginaGrande));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(std::min(a, b)) % plataforma::kPaginaGrande, 0u);
  std::memset(a, 1, plataforma::kMediaPaginaGrande);
  std::memset(b, 2, plataforma::kMediaPaginaGrande);
  EXPECT_EQ(a[plataforma::kMediaPaginaGrande - 1], 1);
  EXPECT_EQ(b[0], 2);
  plataforma::soltar_media_pagina_grande(a);
  char* c = static_cast<char*>(plataforma::tomar_media_pagina_grande());
  EXPECT_EQ(c, a);
  EXPECT_EQ(b[plataforma::kMediaPaginaGrande - 1], 2);  // the other half is untouched
  plataforma::soltar_media_pagina_grande(b);
  plataforma::soltar_media_pagina_grande(c);
  // Through the allocator: a small string, one of half a page and one past it, each usable whole.
  using Texto =
      std::basic_string<char, std::char_traits<char>, plataforma::AsignadorDeMediasPaginas<char>>;
  for (const std::size_t n : {std::size_t{1000}, plataforma::kMediaPaginaGrande - 1,
                              plataforma::kMediaPaginaGrande * 3}) {
    Texto t;
    t.reserve(n);
    t.append(n, 'x');
    t.push_back('y');
    EXPECT_EQ(t.size(), n + 1);
    EXPECT_EQ(t[n - 1], 'x');
    EXPECT_EQ(t.back(), 'y');
  }
}

TEST(PaginasGrandes, BloquesSeguidosCompartenSusPaginasGrandesHastaQueSeSueltaElUltimo) {
  // Three columns' room, the first of an odd size: laid one after another (on 64-byte
  // boundaries), zeroed, each usable whole without touching the next.
  const std::size_t tams[] = {plataforma::kPaginaGrande / 4 + 3, plataforma::kPaginaGrande,
                              plataforma::kPaginaGrande * 3 / 2};
  std::vector<char*> bloques;
  for (const std::size_t n : tams) {
    bloques.push_back(static_cast<char*>(plataforma::tomar_de_paginas_compartidas(n)));
  }
  EXPECT_EQ(bloques[1] - bloques[0], static_cast<std::ptrdiff_t>((tams[0] + 63) / 64 * 64));
  EXPECT_EQ(bloques[2] - bloques[1], static_cast<std::ptrdiff_t>(tams[1]));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::all_of(bloques[i], bloques[i] + tams[i], [](char c) { return c == 0; }));
    std::memset(bloques[i], static_cast<int>('a' + i), tams[i]);
  }
  // One larger than what is left of its mapping goes to a new one.
  const std::size_t grande = std::size_t{80} << 20;
  char* otro = static_cast<char*>(plataforma::tomar_de_paginas_compartidas(grande));
  EXPECT_TRUE(otro + grande <= bloques[0] || otro >= bloques[2] + tams[2]);
  otro[grande - 1] = 'z';
  // Freed out of order, the others keep their bytes.
  plataforma::soltar_de_paginas_compartidas(bloques[1]);
  plataforma::soltar_de_paginas_compartidas(otro);
  EXPECT_EQ(bloques[0][tams[0] - 1], 'a');
  EXPECT_EQ(bloques[2][0], 'c');
  plataforma::soltar_de_paginas_compartidas(bloques[0]);
  EXPECT_EQ(bloques[2][tams[2] - 1], 'c');
  plataforma::soltar_de_paginas_compartidas(bloques[2]);
}

}  // namespace
