#include "nucleo/utf8.hpp"

#include <gtest/gtest.h>

namespace nucleo {
namespace {

#define FFFD "\xEF\xBF\xBD"

struct Caso {
  std::string_view entrada, salida;
};

const Caso kCasos[] = {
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

TEST(Utf8, MaximalSubparts) {
  for (const auto& c : kCasos) {
    EXPECT_EQ(utf8_reparado(c.entrada), c.salida);
    EXPECT_EQ(es_utf8_valido(c.entrada), c.entrada == c.salida);
  }
}

// A stream cut anywhere, a character split between pieces included, is judged as the whole:
// every piece passes and nothing is left unfinished exactly when the whole is valid.
TEST(Utf8, StreamInPieces) {
  const auto valido_en_trozos = [](std::string_view texto, std::size_t primero, std::size_t paso) {
    ValidadorUtf8 v;
    bool bien = v.revisar(texto.substr(0, primero));
    for (std::size_t i = primero; i < texto.size(); i += paso) {
      bien = v.revisar(texto.substr(i, paso)) && bien;
    }
    return bien && !v.pendiente();
  };
  for (const auto& c : kCasos) {
    const bool valido = c.entrada == c.salida;
    for (std::size_t corte = 0; corte <= c.entrada.size(); ++corte) {
      for (std::size_t paso : {1, 2, 3, 5, 64}) {
        EXPECT_EQ(valido_en_trozos(c.entrada, corte, paso), valido)
            << c.entrada << " cut at " << corte << " in steps of " << paso;
      }
    }
  }
}

}  // namespace
}  // namespace nucleo
