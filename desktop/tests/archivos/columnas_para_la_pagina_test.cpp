// The page's form of the sample's columns made in groups on several threads: joined, the very
// text made whole on one.
#include "archivos/columnas_para_la_pagina.hpp"

#include <gtest/gtest.h>

#include "archivos/columnas_por_diccionario.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace {

using zavel::archivos::columnas_para_la_pagina;

struct Muestra {
  std::vector<std::string> nombres;
  std::vector<std::vector<std::string>> valores;

  std::vector<nucleo::ValoresDeMuestra> celdas() const {
    std::vector<nucleo::ValoresDeMuestra> r(valores.size());
    for (std::size_t c = 0; c < valores.size(); ++c) {
      for (const auto& v : valores[c]) r[c].agregar(v);
    }
    return r;
  }
};

TEST(ColumnasParaLaPagina, TheGroupsJoinedAreTheWholeText) {
  Muestra m;
  const std::vector<std::string> pocos = {"a", "b\"\\", "ñ", ""};
  // Columns of very different sizes, of few values and of many, one empty, odd names.
  m.nombres = {"id", "grupo \"x\"", "vacía", "texto", "n"};
  m.valores.resize(m.nombres.size());
  for (int i = 0; i < 5'000; ++i) {
    m.valores[0].push_back(std::to_string(i));
    m.valores[1].push_back(pocos[static_cast<std::size_t>(i % 4)]);
    m.valores[3].push_back(std::string(static_cast<std::size_t>(i % 40), 'x') + "\n" +
                           std::to_string(i));
    m.valores[4].push_back(std::to_string(i % 3));
  }
  std::string entero = nucleo::escribir_columnas(m.nombres, m.celdas());
  ASSERT_TRUE(zavel::archivos::columnas_por_diccionario(entero));
  for (const unsigned grupos : {0u, 1u, 2u, 3u, 4u, 5u, 9u}) {
    SCOPED_TRACE(grupos);
    const auto trozos = columnas_para_la_pagina(m.nombres, m.celdas(), grupos);
    EXPECT_EQ(trozos.size(), std::clamp(grupos, 1u, 5u));
    std::string unidos;
    for (const auto& t : trozos) unidos += t;
    EXPECT_EQ(unidos, entero);
  }
  // No columns, and one: a single piece, as whole.
  for (const auto& sola : {Muestra{}, Muestra{{"a"}, {{"1", "1", "2"}}}}) {
    std::string t = nucleo::escribir_columnas(sola.nombres, sola.celdas());
    zavel::archivos::columnas_por_diccionario(t);
    EXPECT_EQ(columnas_para_la_pagina(sola.nombres, sola.celdas(), 4), std::vector<std::string>{t});
  }
}

}  // namespace
