// The sample's columns rewritten for the page: what the page's core script rebuilds from them
// is the plain text's value, key order included.
#include "archivos/columnas_por_diccionario.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nucleo/lector_csv.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace {

using nlohmann::ordered_json;
using zavel::archivos::columnas_por_diccionario;

// As the core script does: one member a line, and a member's member that is an object stands
// for d[i[0]], d[i[1]], ...
ordered_json reconstruir(std::string texto) {
  // The rewritten text ends in the dictionary mark, which is stripped before the lines are parsed.
  EXPECT_EQ(texto.back(), zavel::archivos::kMarcaDeDiccionario);
  texto.pop_back();
  auto lista = ordered_json::array();
  std::size_t i = 0;
  // Each newline ends one JSON member; the last member has no newline after it, so it is taken
  // from the remainder.
  for (std::size_t f; (f = texto.find('\n', i)) != std::string::npos; i = f + 1) {
    lista.push_back(ordered_json::parse(texto.substr(i, f - i)));
  }
  lista.push_back(ordered_json::parse(texto.substr(i)));
  for (auto& registro : lista) {
    for (auto& [clave, m] : registro.items()) {
      // Plain arrays are left as they are. An object holds a dictionary "d" and indices "i": with
      // d = ["no","sí"] and i = [0,1,0], it becomes ["no","sí","no"].
      if (!m.is_object()) continue;
      ordered_json l = ordered_json::array();
      for (const auto& i : m["i"]) l.push_back(m["d"][i.get<std::size_t>()]);
      m = l;
    }
  }
  return lista;
}

// Builds the plain text with the same writer the sample uses, one name and one list of values per
// column.
std::string columnas(const std::vector<std::pair<std::string, std::vector<std::string>>>& cs) {
  std::vector<std::string> nombres;
  std::vector<nucleo::ValoresDeMuestra> muestra(cs.size());
  for (std::size_t c = 0; c < cs.size(); ++c) {
    nombres.push_back(cs[c].first);
    for (const auto& v : cs[c].second) muestra[c].agregar(v);
  }
  return nucleo::escribir_columnas(nombres, muestra);
}

TEST(ColumnasPorDiccionario, ThePageRebuildsThePlainValue) {
  const std::vector<std::string> raros = {"",      "\"q\"", "a\\",    "\\\"", "\x01\t\n",
                                          "ñandú", "𝔘",     "a,b]}{", "NA",   "x\\\\"};
  std::vector<std::string> pocos, todos, mitad, corto;
  for (int i = 0; i < 40'000; ++i) {
    pocos.push_back(raros[static_cast<std::size_t>(i * 7 % 10)]);
    todos.push_back("v" + std::to_string(i));
    mitad.push_back(std::to_string(i % 20'001));
  }
  for (int i = 0; i < 30; ++i) corto.push_back(i % 2 ? "sí" : "no");
  struct Caso {
    const char* nombre;
    std::string texto;
    bool reescrita;
  };
  const Caso casos[] = {
      {"few values among others",
       columnas({{"id", todos}, {"nota \"rara\"\\", pocos}, {"vacía", {}}, {"mitad", mitad}}),
       true},
      {"past half distinct: one a line", columnas({{"id", todos}, {"mitad", mitad}}), true},
      {"a short sample of few values", columnas({{"a", corto}, {"b", {"", "", "", "", "", ""}}}),
       true},
      {"one value", columnas({{"a", {"x"}}}), true},
      {"no rows", columnas({{"a", {}}, {"b", {}}}), true},
      {"no columns", "[]", false},
      {"not the writer's", "[{\"nombre\":1}]", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::string t = c.texto;
    // Texts that are not the writer's output (no columns, unknown keys) must be reported as not
    // rewritten and left byte for byte.
    ASSERT_EQ(columnas_por_diccionario(t), c.reescrita);
    if (!c.reescrita) {
      EXPECT_EQ(t, c.texto);
      continue;
    }
    // Every rewritten case must come out shorter than the plain text.
    EXPECT_LT(t.size(), c.texto.size());
    // ordered_json equality also compares key order, so the rebuilt members must keep the writer's
    // key order.
    EXPECT_EQ(reconstruir(t), ordered_json::parse(c.texto));
  }
  // Only the columns of few values change form.
  std::string t = casos[0].texto;
  ASSERT_TRUE(columnas_por_diccionario(t));
  std::vector<ordered_json> l;
  // The last piece runs to size - 1, leaving out the trailing mark.
  for (std::size_t i = 0, f = 0; f != std::string::npos; i = f + 1) {
    f = t.find('\n', i);
    l.push_back(
        ordered_json::parse(t.substr(i, f == std::string::npos ? t.size() - 1 - i : f - i)));
  }
  // One line per column: id, nota, vacía, mitad.
  ASSERT_EQ(l.size(), 4u);
  EXPECT_TRUE(l[0]["valores"].is_array());
  // Only the ten-value column becomes a dictionary. The all-distinct, empty and past-half columns
  // stay arrays.
  EXPECT_EQ(l[1]["valores"]["d"].size(), 10u);
  EXPECT_TRUE(l[2]["valores"].is_array());
  EXPECT_TRUE(l[3]["valores"].is_array());
}

}  // namespace
