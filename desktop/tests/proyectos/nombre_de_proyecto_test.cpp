/*
 * Tests the project file-name rule in three ways: fixed lists of names that must be accepted or
 * rejected, the helper steps the rule is built from, and 200,000 generated names compared against
 * a regex restatement of the rule. Each generated name that is accepted is also joined to a folder
 * path and must still name a file directly inside that folder, not the folder itself, its parent
 * or a subfolder. The generator uses a fixed seed, so every run checks the same names and a
 * failing name recurs.
 */
#include "archivos/nombre_de_proyecto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

using zavel::archivos::nombre_de_proyecto;

namespace {

// Accepted names cover each listed extension, spaces, hyphens and underscores in the stem, a stem
// that is only a space, and the length limit exactly: 124 'a' plus ".csv" is 128 bytes.
TEST(NombreDeProyecto, Aceptados) {
  const std::vector<std::string> aceptados = {".zavel-manifiesto.json",
                                              "zavel-manifiesto.json",
                                              "plan.zavel",
                                              "datos.csv",
                                              "analisis.R",
                                              "analisis.py",
                                              "banco.R",
                                              "banco.py",
                                              "zavel.Rproj",
                                              "README.md",
                                              "notas.txt",
                                              "resultado.json",
                                              "mi archivo.txt",
                                              "serie_2-b.csv",
                                              " .txt",
                                              "a.R",
                                              std::string(124, 'a') + ".csv"};
  // The name is printed between quotes on failure so that leading or trailing spaces stay visible.
  for (const auto& n : aceptados) EXPECT_TRUE(nombre_de_proyecto(n)) << '"' << n << '"';
}

TEST(NombreDeProyecto, Rechazados) {
  // Rejected names show that the manifest name and the extensions are case-sensitive and must
  // match to the last byte. They also cover a second dot, either slash, a colon anywhere,
  // non-ASCII letters, control bytes in ASCII and as UTF-8 (U+0085), an embedded NUL, 129 bytes,
  // and empty or dot-only names.
  const std::vector<std::string> rechazados = {".Zavel-manifiesto.json",
                                               ".zavel-manifiesto.JSON",
                                               ".zavel-Manifiesto.json",
                                               ".zavel-manifiesto.json ",
                                               "analisis.r",
                                               "DATOS.CSV",
                                               "datos.tsv",
                                               "datos.xlsx",
                                               "imagen.png",
                                               "datos.csv ",
                                               "datos.2024.csv",
                                               "datos",
                                               "README",
                                               ".csv",
                                               ".gitignore",
                                               "a..csv",
                                               "sub/datos.csv",
                                               "sub\\datos.csv",
                                               "C:datos.csv",
                                               "datos.csv:flujo",
                                               "año.csv",
                                               "tabla-ñ.csv",
                                               "da\ttos.csv",
                                               "da\ntos.csv",
                                               "x\x7f.csv",
                                               "x\xc2\x85.csv",
                                               std::string(125, 'a') + ".csv",
                                               "",
                                               ".",
                                               "..",
                                               "../a.csv",
                                               "a.",
                                               "a.csvx",
                                               "a.Rprojx",
                                               std::string("a\0b.csv", 7),
                                               "datos.Csv",
                                               "a.RPROJ",
                                               "a.PY"};
  // Rejection is total: none of these may slip through.
  for (const auto& n : rechazados) EXPECT_FALSE(nombre_de_proyecto(n)) << '"' << n << '"';
}

TEST(NombreDeProyecto, PasosInternos) {
  using namespace zavel::archivos;
  // es_control reads UTF-8, so both an ASCII control byte (0x1F) and a two-byte C1 control
  // (U+009F) count.
  EXPECT_TRUE(es_control("a\x1f"));
  EXPECT_TRUE(es_control("\xc2\x9f"));
  EXPECT_FALSE(es_control("\xc2\xa0"));  // U+00A0 is not a control character
  EXPECT_FALSE(es_control("ñ"));
  // extension_de splits at the last dot, so "a.b.csv" has stem "a.b"; with no dot at all it
  // returns an empty result.
  auto p = extension_de("a.b.csv");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->tallo, "a.b");
  EXPECT_EQ(p->extension, "csv");
  EXPECT_FALSE(extension_de("sin punto"));
  EXPECT_TRUE(es_caracter_de_nombre('_'));
  // '.' is not a stem character even though every accepted name holds one as the separator.
  EXPECT_FALSE(es_caracter_de_nombre('.'));
}

// The rule said another way: an ASCII stem of the alphabet, one dot, a listed extension.
bool referencia(const std::string& n) {
  // Stem of ASCII letters, digits, space, underscore or hyphen, then exactly one dot and one
  // listed extension; regex_match must cover the whole string, so a trailing space or an extra
  // suffix fails.
  static const std::regex forma("[A-Za-z0-9 _-]+\\.(R|py|md|csv|txt|json|zavel|Rproj)");
  // The dotted manifest name is a special case: it has two dots, which the regex would refuse. The
  // undotted "zavel-manifiesto.json" passes through the regex like any other name.
  if (n == ".zavel-manifiesto.json") return true;
  // The 128 limit counts bytes, so a two-byte UTF-8 letter would use up two of them.
  return n.size() <= 128 && std::regex_match(n, forma);
}

// An accepted name joined to a folder names a file directly inside it.
bool hijo_directo(const std::string& nombre) {
  // Only lexical path operations are used here, so nothing touches the disk and the base folder
  // need not exist.
  const std::filesystem::path carpeta = "/base/proyecto";
  // lexically_normal resolves "." and ".." segments; "../a.csv", for example, would end up with
  // "/base" as its parent and fail the check.
  const auto unida = (carpeta / nombre).lexically_normal();
  // Requiring the file name to equal nombre catches names that normalisation changes. The slash
  // and dot-name checks reject those forms no matter how normalisation treats them.
  return unida.parent_path() == carpeta && unida.filename() == nombre &&
         nombre.find('/') == std::string::npos && nombre != "." && nombre != "..";
}

// Joins 0 to 8 pieces drawn at random. The pieces include every extension, near misses,
// separators, control and non-ASCII bytes, so their joins land on both sides of the rule.
std::string nombre_al_azar(std::mt19937_64& azar) {
  static const std::vector<std::string> piezas = {"a",
                                                  "Z",
                                                  "0",
                                                  "9",
                                                  " ",
                                                  "-",
                                                  "_",
                                                  ".",
                                                  "..",
                                                  "/",
                                                  "\\",
                                                  ":",
                                                  "\t",
                                                  "\n",
                                                  "\x7f",
                                                  "\xc2\x85",
                                                  "\xc2\xa0",
                                                  "ñ",
                                                  "\xff",
                                                  std::string(1, '\0'),
                                                  "csv",
                                                  "R",
                                                  "r",
                                                  "py",
                                                  "md",
                                                  "txt",
                                                  "json",
                                                  "zavel",
                                                  "Rproj",
                                                  "CSV",
                                                  ".csv",
                                                  ".R",
                                                  ".zavel-manifiesto.json",
                                                  "zavel-manifiesto",
                                                  "datos",
                                                  std::string(60, 'x')};
  // Both ranges are inclusive: 0 to 8 pieces, and any index in piezas.
  std::uniform_int_distribution<std::size_t> cuantas(0, 8), cual(0, piezas.size() - 1);
  std::string n;
  // Drawing zero pieces leaves the empty name, which must be rejected by both checks.
  for (auto k = cuantas(azar); k > 0; --k) n += piezas[cual(azar)];
  // Lengths around the 128-byte limit.
  if (azar() % 8 == 0) n = std::string(120 + azar() % 12, 'b') + piezas[cual(azar)];
  return n;
}

TEST(NombreDeProyecto, CoincideConLaReferenciaYNuncaSaleDeLaCarpeta) {
  // The fixed seed makes the sequence of names the same on every run, so any mismatch can be
  // reproduced.
  std::mt19937_64 azar(20261216);
  std::size_t aceptados = 0;
  for (int i = 0; i < 200'000; ++i) {
    const auto n = nombre_al_azar(azar);
    const bool si = nombre_de_proyecto(n);
    // ASSERT stops at the first disagreement and reports that name, instead of repeating failures
    // across 200,000 iterations.
    ASSERT_EQ(si, referencia(n)) << '"' << n << '"';
    if (si) {
      ++aceptados;
      // Every accepted name, including ones found only at random, must stay a direct child of the
      // folder.
      ASSERT_TRUE(hijo_directo(n)) << '"' << n << '"';
    }
  }
  // The generator must reach both answers for the comparison to mean anything.
  EXPECT_GT(aceptados, 1000u);
}

}  // namespace
