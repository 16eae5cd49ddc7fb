#include "nucleo/utf8.hpp"

#include <gtest/gtest.h>

namespace nucleo {
namespace {

#define FFFD "\xEF\xBF\xBD"

TEST(Utf8, MaximalSubparts) {
  struct Caso {
    std::string_view entrada, salida;
  };
  const Caso casos[] = {
      // The Unicode Standard's example of maximal subparts (chapter 3, U+FFFD substitution).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"},
      {"\xE9t\xE9", FFFD "t" FFFD},               // Latin-1 é
      {"\xC0\xAF", FFFD FFFD},                    // overlong lead
      {"\xE0\x80\x80", FFFD FFFD FFFD},           // overlong three bytes
      {"\xED\xA0\x80", FFFD FFFD FFFD},           // surrogate
      {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},  // above U+10FFFF
      {"\xF0\x9F\x98", FFFD},                     // truncated at the end
      {"\xF0\x9F\x98"
       "x",
       FFFD "x"},
      {"\xE2\x82", FFFD},
      {"\xFF\xFE", FFFD FFFD},
      {"ñ€😀", "ñ€😀"},
      {"", ""},
      // Past 16 bytes of ASCII the check skips ASCII runs a block at a time.
      {"ñ0123456789abcdefghij\xE2\x82", "ñ0123456789abcdefghij" FFFD},
      {"ñ0123456789abcdef€0123456789abcdef\xC3", "ñ0123456789abcdef€0123456789abcdef" FFFD},
      {"ñ0123456789abcdef€0123456789abcdef😀", "ñ0123456789abcdef€0123456789abcdef😀"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(utf8_reparado(c.entrada), c.salida);
    EXPECT_EQ(es_utf8_valido(c.entrada), c.entrada == c.salida);
  }
}

}  // namespace
}  // namespace nucleo
