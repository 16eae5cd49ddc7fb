#include <gtest/gtest.h>

#include "comandos/correr_interpretes.hpp"
#include "comandos/correr_texto.hpp"

using zavel::comandos::BufferAcotado;
using zavel::comandos::componer_salida;
using zavel::comandos::CORRER_SALIDA_MAX;
using zavel::comandos::decodificar_utf8;
using zavel::comandos::retenido_por_flujo;

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD
const std::string kNota = "\n… (salida recortada por Zavel)";

TEST(DecodificarUtf8, CadaSubsecuenciaMalFormadaMaximaEsUnReemplazo) {
  struct Caso {
    std::string entrada;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"", ""},
      {"abc\n", "abc\n"},
      {"añ€😀", "añ€😀"},
      {"caf\xE9\n", "caf" + R + "\n"},  // Latin-1 é
      {"\x80", R},                      // lone continuation
      {"\xC0\xAF", R + R},              // overlong: C0 is never a lead
      {"\xE2\x82", R},                  // truncated at the end
      {"\xE2\x82"
       "A",
       R + "A"},                            // truncated, then ASCII
      {"\xF0\x9F\x98", R},                  // 3 of 4 bytes: one replacement
      {"\xED\xA0\x80", R + R + R},          // a surrogate is not a character
      {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
      {"\xE0\x80\x80", R + R + R},          // overlong three-byte form
      {"\xFF\xFE"
       "a\xC3",
       R + R + "a" + R},
      {"\xC3\xA9\xC3", "é" + R},
  };
  for (const auto& c : casos) {
    std::string salida;
    decodificar_utf8(c.entrada, salida);
    EXPECT_EQ(salida, c.esperado) << testing::PrintToString(c.entrada);
  }
}

TEST(ComponerSalida, SalidaYLuegoErrorSinSeparador) {
  auto r = componer_salida("a\n", "b\n");
  EXPECT_EQ(r.texto, "a\nb\n");
  EXPECT_FALSE(r.recortada);
  EXPECT_EQ(componer_salida("", "\xFF").texto, R);
}

TEST(ComponerSalida, ElCorteCaeEnElLimiteOAntesDeUnCaracterPartido) {
  const std::string x(CORRER_SALIDA_MAX, 'x');
  struct Caso {
    std::string salida, error, esperado;
    bool recortada;
  };
  const std::vector<Caso> casos = {
      {x, "", x, false},
      {x + "y", "", x + kNota, true},
      {x.substr(1), "y", x.substr(1) + "y", false},
      {x.substr(1), "yz", x.substr(1) + "y" + kNota, true},
      // "é" would straddle the limit: it goes whole.
      {x.substr(1) + "é", "", x.substr(1) + kNota, true},
      {x.substr(1), "é", x.substr(1) + kNota, true},
      // An invalid byte grows to three when decoded, which can push past the limit.
      {x.substr(2) + "\xFF", "", x.substr(2) + kNota, true},
  };
  for (const auto& c : casos) {
    auto r = componer_salida(c.salida, c.error);
    EXPECT_EQ(r.recortada, c.recortada);
    EXPECT_EQ(r.texto.size(), c.esperado.size());
    EXPECT_TRUE(r.texto == c.esperado);
  }
}

TEST(BufferAcotado, GuardaElPrincipioYRecuerdaQueHuboMas) {
  BufferAcotado b(5);
  b.agregar("abc");
  EXPECT_FALSE(b.desbordado());
  b.agregar("def");
  b.agregar("ghi");
  EXPECT_EQ(b.datos(), "abcde");
  EXPECT_TRUE(b.desbordado());
}

// What is held of two overflowing streams gives the same reply as the streams whole.
TEST(BufferAcotado, LoRetenidoDaLaMismaSalidaQueElFlujoEntero) {
  const std::string cola_larga(3 * CORRER_SALIDA_MAX, 'z');
  const std::vector<std::pair<std::string, std::string>> casos = {
      {std::string(CORRER_SALIDA_MAX - 1, 'x') + "😀" + cola_larga, "e"},
      {std::string(CORRER_SALIDA_MAX - 2, 'x') + "\xF0\x9F\x98" + cola_larga, ""},
      {std::string(CORRER_SALIDA_MAX + 3, 'x') + "\xFF" + cola_larga, ""},
      {"corto", std::string(CORRER_SALIDA_MAX - 6, 'e') + "€" + cola_larga},
      {std::string(CORRER_SALIDA_MAX + 4, 'x'), ""},
  };
  for (const auto& [salida, error] : casos) {
    BufferAcotado bs(retenido_por_flujo());
    BufferAcotado be(retenido_por_flujo());
    bs.agregar(salida);
    be.agregar(error);
    auto completo = componer_salida(salida, error);
    auto retenido = componer_salida(bs.datos(), be.datos());
    EXPECT_TRUE(completo.texto == retenido.texto);
    EXPECT_EQ(completo.recortada, retenido.recortada);
  }
}

}  // namespace
