/*
 * Checks the four page scripts that scripts_de_pagina returns: the first defines window.__MARCO__
 * and carries the key and origins markers, and the other three carry no key, guard on the marco
 * object, name their own member and end in a newline.
 */
#include <gtest/gtest.h>

#include "marco/scripts_de_pagina.hpp"

TEST(ScriptsDePagina, CuatroEnOrdenYLaLlaveSoloEnElNucleo) {
  auto s = marco::scripts_de_pagina();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_NE(s[0].find("Object.defineProperty(window, '__MARCO__'"), std::string_view::npos);
  // A find equal to the rfind means the marker occurs at most once; the next line rules out none.
  EXPECT_EQ(s[0].find(marco::kMarcaDeLlave), s[0].rfind(marco::kMarcaDeLlave));
  EXPECT_NE(s[0].find(marco::kMarcaDeLlave), std::string_view::npos);
  EXPECT_EQ(s[0].find(marco::kMarcaDeOrigenes), s[0].rfind(marco::kMarcaDeOrigenes));
  EXPECT_NE(s[0].find(marco::kMarcaDeOrigenes), std::string_view::npos);
  const char* miembros[] = {"'dialog'", "'process'", "'updater'"};
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(s[i].find(marco::kMarcaDeLlave), std::string_view::npos);
    EXPECT_NE(s[i].find("if (!marco || marco."), std::string_view::npos) << i;
    EXPECT_NE(s[i].find(miembros[i - 1]), std::string_view::npos) << i;
    EXPECT_EQ(s[i].back(), '\n');
  }
}
