/*
 * Checks leer_version_semantica against strict semantic-version text: exactly three numeric parts
 * without leading zeros, optional pre-release and build parts with their own character rules, and
 * a major part of up to 18446744073709551615. Valid texts must parse to the listed fields; the
 * invalid ones, including anything one above that maximum, must give an empty result.
 */
#include "contexto/version_semantica.hpp"

#include <gtest/gtest.h>

using zavel::contexto::leer_version_semantica;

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
  for (const auto& c : casos) EXPECT_EQ(leer_version_semantica(c.texto), c.v) << c.texto;
}

TEST(VersionSemantica, RechazaLasInvalidas) {
  for (std::string_view t : {"", "1", "1.0", "1.0.18.1", "01.0.0", "1.00.0", "1.0.018", "v1.0.0",
                             "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", " 1.0.0",
                             "1.0.0 ", "1.-1.0", "18446744073709551616.0.0", "1..0"}) {
    EXPECT_FALSE(leer_version_semantica(t)) << t;
  }
}
