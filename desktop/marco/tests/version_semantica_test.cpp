/*
 * Tests reading semantic versions, major.minor.patch with optional pre-release and build parts,
 * and comparing them, where comparison returns -1, 0 or 1.
 */
#include "marco/version_semantica.hpp"

#include <gtest/gtest.h>

using marco::leer_version;

TEST(VersionSemantica, LeeLasValidas) {
  const struct {
    std::string_view texto;
    marco::VersionSemantica v;
  } casos[] = {
      {"1.0.18", {1, 0, 18, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30-rc.1+build.5", {10, 20, 30, "rc.1", "build.5"}},
      {"1.2.3-alpha-b.0", {1, 2, 3, "alpha-b.0", ""}},
      {"1.2.3+007", {1, 2, 3, "", "007"}},
      {"18446744073709551615.0.1", {18446744073709551615ull, 0, 1, "", ""}},
  };
  for (const auto& c : casos) {
    auto v = leer_version(c.texto);
    ASSERT_TRUE(v) << c.texto;
    EXPECT_EQ(*v, c.v) << c.texto;
  }
}

TEST(VersionSemantica, RechazaLasInvalidas) {
  // Leading zeros in numbers or numeric pre-release parts, empty parts, surrounding spaces, a "v"
  // prefix and 2^64 are all refused.
  for (std::string_view t : {"", "1", "1.0", "1.0.18.1", "01.0.0", "1.00.0", "1.0.018", "v1.0.0",
                             "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", " 1.0.0",
                             "1.0.0 ", "1.-1.0", "18446744073709551616.0.0", "1..0", "1.0.x"}) {
    EXPECT_FALSE(leer_version(t)) << t;
  }
}

TEST(VersionSemantica, Precedencia) {
  struct Caso {
    const char* a;
    const char* b;
    int esperado;
  };
  // Numeric identifiers compare as numbers (2 before 10), a numeric one sorts before an
  // alphanumeric one, a shorter pre-release sorts first, and build data is ignored.
  for (auto c : std::initializer_list<Caso>{{"1.0.18", "1.0.18", 0},
                                            {"1.0.19", "1.0.18", 1},
                                            {"1.0.9", "1.0.18", -1},
                                            {"2.0.0", "1.99.99", 1},
                                            {"1.0.18-beta", "1.0.18", -1},
                                            {"1.0.18-alpha.2", "1.0.18-alpha.10", -1},
                                            {"1.0.18-alpha", "1.0.18-alpha.1", -1},
                                            {"1.0.18-1", "1.0.18-alpha", -1},
                                            {"1.0.18+build.5", "1.0.18", 0}}) {
    auto a = leer_version(c.a);
    auto b = leer_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(marco::comparar_versiones(*a, *b), c.esperado) << c.a << " vs " << c.b;
  }
}
