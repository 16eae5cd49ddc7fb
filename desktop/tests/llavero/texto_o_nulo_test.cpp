#include "comandos/texto_o_nulo.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using zavel::comandos::escribir_texto_o_nulo;

TEST(TextoONulo, NadaEsNull) { EXPECT_EQ(escribir_texto_o_nulo(std::nullopt), "null"); }

TEST(TextoONulo, SoloSeEscapanLosCaracteresDeLaLista) {
  struct Caso {
    std::string texto;
    std::string json;
  };
  const std::vector<Caso> casos = {
      {"", R"("")"},
      {"sk-ant-api03", R"("sk-ant-api03")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
      {"\x1a\x1b", R"("\u001a\u001b")"},  // hex digits in lower case
      {"/ruta/a/b", R"("/ruta/a/b")"},    // the solidus stays
      {"\x7f", "\"\x7f\""},
      {"clé «ключ» 鍵 🗝 \u2028",
       "\"clé «ключ» 鍵 🗝 \u2028\""},  // non-ASCII unchanged
      {"C:\\Users\\ana\\tabla \"final\".csv", R"("C:\\Users\\ana\\tabla \"final\".csv")"},
  };
  for (const auto& caso : casos) {
    const std::string json = escribir_texto_o_nulo(caso.texto);
    EXPECT_EQ(json, caso.json);
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), caso.texto) << caso.json;
  }
}
