/*
 * Tests the column-profiling core: the strict reader of numeric text, the exact missing-value
 * tokens, the set of distinct texts and the profile of a column. A profile is built by opening an
 * accumulator with nueva_columna, feeding it one text at a time with anotar_valor, then calling
 * terminar_perfil. DistinctCap shows terminar_perfil can be called again after more values, so
 * each result is a snapshot of the accumulator so far. Type, count and statistics checks compare
 * doubles exactly wherever the expected value follows from the same arithmetic.
 */
#include "nucleo/perfil.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nucleo {
namespace {

// Builds a profile from literal texts under the column name "x"; no assertion depends on that
// name.
PerfilDeColumna perfil_de(std::initializer_list<std::string_view> valores) {
  auto a = nueva_columna("x");
  for (auto v : valores) anotar_valor(a, v);
  return terminar_perfil(a);
}

TEST(NumberTest, Grammar) {
  struct Caso {
    const char* texto;
    bool numero;
    double valor;
  };
  // Overflow is rejected ("1e400", "1.8e308") while underflow is accepted as a signed zero
  // ("1e-400", "-1e-400"), so both directions past the double range are pinned.
  const Caso casos[] = {
      {"5", true, 5},
      {"5.", true, 5},
      {".5", true, 0.5},
      {"05", true, 5},
      {"+.5", true, 0.5},
      {"1E+05", true, 1e5},
      {"-0", true, -0.0},
      {"-12.5e-1", true, -1.25},
      {"1e-400", true, 0},
      {"-1e-400", true, -0.0},
      {"0.000e999999999999", true, 0},
      {"1.7976931348623157e308", true, 1.7976931348623157e308},
      {"4.9e-324", true, 4.9e-324},
      {"0.1", true, 0.1},  // correctly rounded
      // Runs of digits across the 8-byte steps of the plain pass, and past its 15 digits.
      {"12345678", true, 12345678},
      {"-123456789.1234", true, -123456789.1234},
      {"0.00000000012345", true, 0.00000000012345},
      {"9999999999999999", true, 9999999999999999.0},
      {"12345678901234567890123", true, 12345678901234567890123.0},
      {"123456789012:3", false, 0},
      {"12345678/", false, 0},
      {"1234567.8.9", false, 0},
      {"1,5", false, 0},
      {"1 000", false, 0},
      {"0x10", false, 0},
      {"Inf", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {".", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1e400", false, 0},
      {"-1e400", false, 0},
      {"1.8e308", false, 0},
      {"1..2", false, 0},
      {"1.2.3", false, 0},
      {"e5", false, 0},
      {"--1", false, 0},
      {"+-1", false, 0},
      {"1e5x", false, 0},
      {"1d5", false, 0},
      {" 1", false, 0},
      {"", false, 0},
      {"١", false, 0},
  };
  for (const auto& c : casos) {
    const auto r = leer_numero(c.texto);
    EXPECT_EQ(r.has_value(), c.numero) << c.texto;
    // Both flags are required so a wrongly accepted or rejected text is reported once, by the
    // check above, and an empty optional is never dereferenced.
    if (r && c.numero) {
      EXPECT_EQ(*r, c.valor) << c.texto;
      // EXPECT_EQ holds -0.0 equal to 0.0, so the sign bit is compared on its own to tell "-0"
      // from "0".
      EXPECT_EQ(std::signbit(*r), std::signbit(c.valor)) << c.texto;
    }
  }
}

TEST(MissingTokens, ExactAndCaseSensitive) {
  // Matching is on the whole text and on case: a leading space or a lowercase spelling is an
  // ordinary value.
  for (const char* t : {"", "NA", "NaN", "N/A", "null"}) EXPECT_TRUE(es_faltante(t)) << t;
  for (const char* t : {"na", "NULL", "n/a", "None", ".", " NA", "nan"})
    EXPECT_FALSE(es_faltante(t)) << t;
}

// n counts the missing "NA" too (3), but the distinct count leaves it out, and two distinct texts
// make the column "binaria" even though both are numbers.
TEST(Profile, SmallNumericColumn) {
  const auto p = perfil_de({"5", "7", "NA"});
  EXPECT_EQ(p.n, 3u);
  EXPECT_EQ(p.faltantes, 1u);
  EXPECT_DOUBLE_EQ(p.prop_faltantes, 1.0 / 3.0);
  EXPECT_EQ(p.unicos, 2u);
  EXPECT_EQ(p.tipo, "binaria");
  EXPECT_EQ(p.numericos, 2u);
  EXPECT_EQ(p.media, 6.0);
  // Sample variance: mean 6, deviations -1 and +1, squares summing to 2, divided by n-1 = 1, gives
  // 2.
  EXPECT_EQ(p.varianza, 2.0);
  EXPECT_EQ(p.sd, std::sqrt(2.0));
  EXPECT_EQ(p.min, 5.0);
  EXPECT_EQ(p.max, 7.0);
  EXPECT_EQ(p.suma, 12.0);
}

TEST(Profile, WelfordUpdatesInOrder) {
  // The running updates give these exact doubles; a two-pass or compensated formula differs.
  auto a = nueva_columna("x");
  double media = 0, m2 = 0;
  std::uint64_t k = 0;
  for (const char* t : {"0.1", "0.2", "0.3", "1e10", "-3.7", "2.5e-3", "42"}) {
    anotar_valor(a, t);
    const double x = std::stod(t);
    ++k;
    const double d = x - media;
    media += d / static_cast<double>(k);
    m2 += (x - media) * d;
  }
  const auto p = terminar_perfil(a);
  EXPECT_EQ(*p.media, media);
  // Seven values, so the divisor is k-1 = 6.
  EXPECT_EQ(*p.varianza, m2 / 6.0);
  EXPECT_EQ(*p.sd, std::sqrt(m2 / 6.0));
}

TEST(Profile, TypeRules) {
  // Every text fed here is distinct, numbers "0".."n-1" then words "w0"..; this is what ties the
  // distinct count in the checks below to numeros + palabras.
  auto columna = [](int numeros, int palabras) {
    auto a = nueva_columna("x");
    for (int i = 0; i < numeros; ++i) anotar_valor(a, std::to_string(i));
    for (int i = 0; i < palabras; ++i) anotar_valor(a, "w" + std::to_string(i));
    return terminar_perfil(a);
  };
  // 19 numbers among 20 values is exactly 0.95.
  EXPECT_EQ(columna(19, 1).tipo, "numerica");
  EXPECT_TRUE(columna(19, 1).media.has_value());
  // 18 of 20 is 0.9, below the numeric share, so the column falls back to a type chosen by
  // distinct count.
  const auto no_numerica = columna(18, 2);
  EXPECT_EQ(no_numerica.tipo, "categorica");  // 20 distinct texts
  EXPECT_EQ(no_numerica.numericos, 18u);
  EXPECT_FALSE(no_numerica.media.has_value());
  // 18 + 3 = 21 distinct texts, one past the 20 that still counted as categorical.
  EXPECT_EQ(columna(18, 3).tipo, "texto");
}

TEST(Profile, CategoricalThresholds) {
  auto palabras = [](int distintos) {
    auto a = nueva_columna("x");
    for (int i = 0; i < distintos; ++i) anotar_valor(a, "w" + std::to_string(i));
    return terminar_perfil(a);
  };
  EXPECT_EQ(palabras(20).tipo, "categorica");
  EXPECT_EQ(palabras(21).tipo, "texto");
  EXPECT_FALSE(palabras(21).media.has_value());

  // A non-numeric column reports its numbers but no statistics.
  const auto mezcla = perfil_de({"1", "2", "a", "b"});
  EXPECT_EQ(mezcla.tipo, "categorica");
  EXPECT_EQ(mezcla.numericos, 2u);
  EXPECT_FALSE(mezcla.media || mezcla.sd || mezcla.varianza || mezcla.min || mezcla.max ||
               mezcla.suma);

  EXPECT_EQ(perfil_de({"1", "2", "3"}).tipo, "numerica");
  EXPECT_EQ(perfil_de({"1", "1.0"}).unicos, 2u);  // texts, not numbers, are counted
  EXPECT_EQ(perfil_de({"1", "1.0"}).tipo, "binaria");
}

// With one value n-1 is zero, so spread is left absent rather than divided by zero.
TEST(Profile, SingleNumberHasNoSpread) {
  const auto p = perfil_de({"-2.5"});
  EXPECT_EQ(p.media, -2.5);
  EXPECT_EQ(p.min, -2.5);
  EXPECT_EQ(p.max, -2.5);
  EXPECT_EQ(p.suma, -2.5);
  EXPECT_FALSE(p.sd.has_value());
  EXPECT_FALSE(p.varianza.has_value());
}

TEST(Profile, AllMissingAndEmpty) {
  const auto p = perfil_de({"", "NA", "N/A", "NaN", "null"});
  // With nothing but missing tokens the distinct count is 0 and the type is categorical, not
  // numeric, since no value parsed.
  EXPECT_EQ(p.tipo, "categorica");
  EXPECT_EQ(p.unicos, 0u);
  EXPECT_EQ(p.prop_faltantes, 1.0);
  EXPECT_EQ(p.numericos, 0u);
  EXPECT_FALSE(p.media.has_value());

  const auto vacio = perfil_de({});
  EXPECT_EQ(vacio.n, 0u);
  // An empty column reports 0 rather than dividing 0 by 0.
  EXPECT_EQ(vacio.prop_faltantes, 0.0);
  EXPECT_EQ(vacio.tipo, "categorica");
  EXPECT_TRUE(vacio.unicos_exactos);
}

TEST(Profile, OverflowingSumIsInfinite) {
  // Three times 1.7e308 passes the largest double, so the running sum becomes infinite while max
  // stays finite; a single distinct text is still reported "binaria".
  const auto p = perfil_de({"1.7e308", "1.7e308", "1.7e308"});
  EXPECT_EQ(p.tipo, "binaria");
  EXPECT_TRUE(std::isinf(*p.suma));
  EXPECT_EQ(p.max, 1.7e308);
}

TEST(DistinctSet, TellsTextsApartByEveryByte) {
  // agregar_si_cabe returns true when the text is added or already held, and false only for a new
  // text once the size has reached the given cap.
  ConjuntoDeTextos s;
  const std::string largo(40, 'x');
  const std::string largo_y = largo + "y";
  const std::string_view textos[] = {
      "",      "a", "ab", std::string_view("ab\0", 3), "abcdefgh", "abcdefghi", "abcdefghj", largo,
      largo_y, "1", "1.0"};
  for (auto t : textos) EXPECT_TRUE(s.agregar_si_cabe(t, 100));
  EXPECT_EQ(s.size(), std::size(textos));
  for (auto t : textos) EXPECT_TRUE(s.contiene(t));
  EXPECT_FALSE(s.contiene("abcdefghk"));
  EXPECT_FALSE(s.contiene(largo + "z"));
  // Growth keeps every text findable.
  for (int i = 0; i < 5000; ++i)
    ASSERT_TRUE(s.agregar_si_cabe("t" + std::to_string(i) + largo, 10000));
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(s.contiene("t" + std::to_string(i) + largo));
  EXPECT_EQ(s.size(), std::size(textos) + 5000);
  // A new text at a full set is refused, while an existing one is still answered true.
  EXPECT_FALSE(s.agregar_si_cabe("nuevo", s.size()));
  EXPECT_TRUE(s.agregar_si_cabe("ab", s.size()));
}

TEST(DistinctSet, LongTextsOfEveryLengthAndASetGoingStraightToItsCap) {
  // Lengths the slot cannot hold (255 and up) and texts of a block of their own, alike but for
  // their length or their last byte.
  ConjuntoDeTextos s;
  std::vector<std::string> textos;
  for (std::size_t n : {254u, 255u, 256u, 300u, 20'000u, 20'001u}) {
    textos.push_back(std::string(n, 'x'));
    textos.push_back(std::string(n - 1, 'x') + "y");
  }
  for (const auto& t : textos) EXPECT_TRUE(s.agregar_si_cabe(t, 1000)) << t.size();
  EXPECT_EQ(s.size(), textos.size());
  for (const auto& t : textos) EXPECT_TRUE(s.contiene(t)) << t.size();
  for (std::size_t n : {253u, 257u, 299u, 19'999u, 20'002u})
    EXPECT_FALSE(s.contiene(std::string(n, 'x'))) << n;
  // Every text new: past its first sizes the table grows at once to the cap's size.
  ConjuntoDeTextos nuevos;
  for (int i = 0; i < 40'000; ++i)
    ASSERT_TRUE(nuevos.agregar_si_cabe("codigo-" + std::to_string(i), 30'000) || i >= 30'000);
  EXPECT_EQ(nuevos.size(), 30'000u);
  for (int i = 0; i < 30'000; i += 7) ASSERT_TRUE(nuevos.contiene("codigo-" + std::to_string(i)));
  // This was the first text refused at the cap, so it must not be present.
  EXPECT_FALSE(nuevos.contiene("codigo-30000"));
}

TEST(Profile, DistinctCap) {
  auto a = nueva_columna("x");
  for (std::size_t i = 0; i < kMaxUnicos; ++i) anotar_valor(a, "v" + std::to_string(i));
  auto p = terminar_perfil(a);
  EXPECT_EQ(p.unicos, kMaxUnicos);
  EXPECT_TRUE(p.unicos_exactos);
  // A text already held does not count as a new distinct at the cap, so the count stays exact.
  anotar_valor(a, "v17");  // already held
  EXPECT_TRUE(terminar_perfil(a).unicos_exactos);
  // A new text past kMaxUnicos leaves the count at the cap and marks it inexact; later values,
  // even known ones, never make it exact again.
  anotar_valor(a, "nuevo");
  p = terminar_perfil(a);
  EXPECT_EQ(p.unicos, kMaxUnicos);
  EXPECT_FALSE(p.unicos_exactos);
  anotar_valor(a, "v3");
  EXPECT_FALSE(terminar_perfil(a).unicos_exactos);
  // n keeps counting every value fed, including those beyond the distinct cap.
  EXPECT_EQ(terminar_perfil(a).n, kMaxUnicos + 3);
}

}  // namespace
}  // namespace nucleo
