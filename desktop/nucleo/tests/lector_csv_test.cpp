#include "nucleo/lector_csv.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ayudas.hpp"
#include "csv/byte_a_byte.hpp"
#include "csv/tokenizado_en_paralelo.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace nucleo {
namespace {

using prueba::bytes_de;
using prueba::leer_texto;

std::vector<std::string> valores(const TablaLeida& t, std::size_t columna) {
  return t.columnas[columna].valores.textos();
}

std::vector<std::string> nombres(const TablaLeida& t) {
  std::vector<std::string> v;
  for (const auto& c : t.columnas) v.push_back(c.nombre);
  return v;
}

// The whole table as text, to compare two readings.
std::string como_texto(const zavel::Resultado<TablaLeida>& r) {
  if (!r) return "error: " + r.error();
  return escribir_lectura_de_tabla(HuellaDeArchivo{}, *r);
}

TEST(Separator, Sniffing) {
  struct Caso {
    std::string_view bloque;
    char separador;
  };
  const Caso casos[] = {
      {"\"a,b\";c\n1;2", ';'},
      {"a,b;c", ','},            // tie keeps the comma
      {"a\tb\tc,d,e", ','},      // two tabs, two commas
      {"a\tb\tc\td,e,f", '\t'},  // three tabs, two commas
      {"a;b;c\td\te\tf", '\t'},
      {"a|b|c;d", '|'},
      {"a;b|c", ';'},  // tie between semicolon and bar keeps the semicolon
      {"abc", ','},
      {"", ','},
      {"\xEF\xBB\xBF", ','},
      {"\xEF\xBB\xBF"
       "a;b",
       ';'},
      {"a\r;;;\n", ','},             // the first line ends at the CR
      {"a,b\n;;;;", ','},            // later lines are never looked at
      {"\"x\"\"; \";b,c", ','},      // a doubled quote stays inside quotes
      {"\"a\nb;c;d\";e,f\ng", ','},  // a line break inside quotes does not end the line
  };
  for (const auto& c : casos) {
    EXPECT_EQ(detectar_separador(bytes_de(c.bloque)), c.separador) << c.bloque;
  }
}

TEST(Reader, LineEndsGiveTheSameTable) {
  const auto lf = como_texto(leer_texto("a,b\n1,2\n3,4\n"));
  EXPECT_EQ(como_texto(leer_texto("a,b\r\n1,2\r\n3,4\r\n")), lf);
  EXPECT_EQ(como_texto(leer_texto("a,b\r1,2\r3,4\r")), lf);
  EXPECT_EQ(como_texto(leer_texto("a,b\n1,2\r\n3,4")), lf);
  // CR CR LF is two line ends: one blank record, dropped.
  EXPECT_EQ(como_texto(leer_texto("a,b\r\r\n1,2\n3,4")), lf);
}

TEST(Reader, QuoteMachine) {
  struct Caso {
    std::string_view entrada;
    std::string_view valor;  // of the single column's single row
  };
  const Caso casos[] = {
      {"h\n\"he said \"\"hi\"\"\"\n", "he said \"hi\""},
      {"h\n\"a\nb\"\n", "a\nb"},
      {"h\n\"a\r\nb\"\n", "a\nb"},  // a line break inside quotes reaches the field as one LF
      {"h\n\"a\rb\"\n", "a\nb"},
      {"h\nab\"c,d\"e\n", "abc,de"},  // a quote opens quoting mid-field
      {"h\n\"a\"b\n", "ab"},
      {"h\n\"abc\"", "abc"},  // closed at the very end, no line break
      {"h\n\"\"\"\"\n", "\""},
  };
  for (const auto& c : casos) {
    const auto r = leer_texto(c.entrada);
    ASSERT_TRUE(r) << c.entrada << ": " << r.error();
    ASSERT_EQ(r->filas, 1u) << c.entrada;
    EXPECT_EQ(valores(*r, 0)[0], c.valor) << c.entrada;
  }
}

TEST(Reader, ErrorSentences) {
  // The position is the record the error lies in and where it ends (its line break, or the end of
  // the input), counted in the bytes the reader was given (after a BOM).
  struct Caso {
    std::string_view entrada;
    std::string error;
    std::optional<zavel::Posicion> posicion;
  };
  const Caso casos[] = {
      {"", "El archivo está vacío.", std::nullopt},
      {"\xEF\xBB\xBF", "El archivo está vacío.", std::nullopt},
      {"\"\"", "El archivo está vacío.", std::nullopt},
      {"h\n\"abc", "El CSV termina dentro de un campo entrecomillado.", {{2, 6}}},
      {"\"abc", "El CSV termina dentro de un campo entrecomillado.", {{1, 4}}},
      // The doubled quote keeps the field open: the line break is inside it.
      {"h\n\"a\"\"\n", "El CSV termina dentro de un campo entrecomillado.", {{2, 7}}},
      {"a, a ,b\n1,2,3\n", "La cabecera del CSV contiene nombres de columna duplicados.", {{1, 7}}},
      {"a,,columna_2\n", "La cabecera del CSV contiene nombres de columna duplicados.", {{1, 12}}},
      {"a,b\n1,2,\n",
       "La fila 2 del CSV tiene más campos que la cabecera (3 frente a 2).",
       {{2, 8}}},
      {"a,b\n\n1,2,\n",
       "La fila 3 del CSV tiene más campos que la cabecera (3 frente a 2).",
       {{3, 9}}},
      {"a,b\r\n1,2\r\n \r\n1,2,3,4",
       "La fila 4 del CSV tiene más campos que la cabecera (4 frente a 2).",
       {{4, 20}}},
      // Only the first error counts: the open quote after it is never seen.
      {"a,b\n1,2,3\n\"x",
       "La fila 2 del CSV tiene más campos que la cabecera (3 frente a 2).",
       {{2, 9}}},
  };
  for (const auto& c : casos) {
    const auto r = leer_texto(c.entrada);
    ASSERT_FALSE(r) << c.entrada;
    EXPECT_EQ(r.error(), c.error) << c.entrada;
    EXPECT_EQ(r.clase(), zavel::Clase::datos_invalidos) << c.entrada;
    EXPECT_EQ(r.posicion(), c.posicion) << c.entrada;
  }
}

TEST(Reader, HeaderNaming) {
  auto r = leer_texto("\n\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(nombres(*r), std::vector<std::string>{"columna_1"});
  EXPECT_EQ(r->filas, 0u);

  r = leer_texto("   ");
  ASSERT_TRUE(r);
  EXPECT_EQ(nombres(*r), std::vector<std::string>{"columna_1"});

  r = leer_texto("\xC2\xA0 Edad\t,,x,\xE3\x80\x80\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(nombres(*r), (std::vector<std::string>{"Edad", "columna_2", "x", "columna_4"}));

  r = leer_texto("A,a\n");  // case counts
  ASSERT_TRUE(r);
  EXPECT_EQ(nombres(*r), (std::vector<std::string>{"A", "a"}));
}

TEST(Reader, BlankRowsShortRowsAndTrimming) {
  const auto r = leer_texto("a,b,c\n,,,,\n \t, \n1\n\" x \",\xE2\x80\x83y\xE2\x80\xAF,z\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->filas, 2u);
  EXPECT_EQ(valores(*r, 0), (std::vector<std::string>{"1", "x"}));
  EXPECT_EQ(valores(*r, 1), (std::vector<std::string>{"", "y"}));
  EXPECT_EQ(valores(*r, 2), (std::vector<std::string>{"", "z"}));
  EXPECT_EQ(r->perfil[1].faltantes, 1u);
  EXPECT_EQ(r->perfil[1].n, 2u);
  // U+200B ZERO WIDTH SPACE is not White_Space.
  const auto cero = leer_texto("a\n\xE2\x80\x8Bx\n");
  ASSERT_TRUE(cero);
  EXPECT_EQ(valores(*cero, 0)[0], "\xE2\x80\x8Bx");
}

TEST(Reader, InvalidUtf8BecomesReplacement) {
  const auto r = leer_texto("n\xE9,b\nJos\xE9 Mar\xEDn,2\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->columnas[0].nombre, "n\xEF\xBF\xBD");
  EXPECT_EQ(valores(*r, 0)[0], "Jos\xEF\xBF\xBD Mar\xEF\xBF\xBDn");
  // The input is checked piece by piece: a character cut between two pieces is whole, a
  // truncated one is replaced, wherever the input is cut.
  const std::string_view texto =
      "x,y\n\xC3\xB1\xE2\x82\xAC,\xF0\x9F\x98\n\xF0\x9F\x98\x80,\xE2\x82";
  for (std::size_t corte = 0; corte <= texto.size(); ++corte) {
    LectorCsv lector(',', 10);
    lector.empujar_bloque(bytes_de(texto.substr(0, corte)));
    lector.empujar_bloque(bytes_de(texto.substr(corte)));
    const auto t = leer_csv(std::move(lector), ',', 0, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(valores(*t, 0),
              (std::vector<std::string>{"\xC3\xB1\xE2\x82\xAC", "\xF0\x9F\x98\x80"}))
        << corte;
    EXPECT_EQ(valores(*t, 1), (std::vector<std::string>{"\xEF\xBF\xBD", "\xEF\xBF\xBD"})) << corte;
  }
}

// The sample is kept as the reply's JSON: the escapes are written where the cells are read.
TEST(Reader, SampleValuesAsJson) {
  const auto r = leer_texto("a,b\n\"q\"\"\\\",\"l\nm\"\n\"\x01\tz\",\xC3\xB1/\n", 200'000, 2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->columnas[0].valores.json(), R"("q\"\\","\u0001\tz")");
  EXPECT_EQ(r->columnas[1].valores.json(), "\"l\\nm\",\"\xC3\xB1/\"");
  EXPECT_EQ(valores(*r, 0), (std::vector<std::string>{"q\"\\", "\x01\tz"}));
  EXPECT_EQ(valores(*r, 1), (std::vector<std::string>{"l\nm", "\xC3\xB1/"}));
}

// Each cell is checked and copied with loads of fixed size that overlap: a byte to escape at any
// place of a text of any length is found, and the JSON is the one a JSON library writes. The room
// grows past what was reserved, small or large.
TEST(Reader, SampleJsonOfEveryLengthAndEscapePlace) {
  for (const std::size_t reserva : {std::size_t{0}, std::size_t{1} << 20}) {
    ValoresDeMuestra valores;
    valores.reservar(reserva);
    std::string esperado;
    std::vector<std::string> textos;
    for (std::size_t largo = 0; largo <= 40; ++largo) {
      for (const char escape : {'"', '\\', '\x01', '\x1f', '\n'}) {
        for (std::size_t lugar = 0; lugar <= largo; ++lugar) {
          // `lugar == largo`: no byte to escape, and a two-byte character at the end.
          std::string t;
          for (std::size_t i = 0; i < largo; ++i) t.push_back(static_cast<char>('a' + i % 26));
          if (lugar < largo) {
            t[lugar] = escape;
          } else if (largo >= 2) {
            t.replace(largo - 2, 2, "\xC3\xB1");
          }
          valores.agregar(t);
          esperado += (esperado.empty() ? "" : ",") + nlohmann::json(t).dump();
          textos.push_back(t);
        }
      }
    }
    while (esperado.size() < reserva + 1000) {
      const std::string t(100, 'z');
      valores.agregar(t);
      esperado += "," + nlohmann::json(t).dump();
      textos.push_back(t);
    }
    EXPECT_EQ(valores.json(), esperado);
    EXPECT_EQ(valores.size(), textos.size());
    EXPECT_EQ(valores.textos(), textos);
  }
}

TEST(Reader, SampleCap) {
  const std::string texto = "a,b\n1,x\n2,y\n3,z\n";
  auto r = leer_texto(texto, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->filas, 3u);
  EXPECT_EQ(r->filas_muestra, 0u);
  EXPECT_TRUE(r->muestreada);
  EXPECT_TRUE(r->columnas[0].valores.empty());
  EXPECT_EQ(r->perfil[0].n, 3u);

  r = leer_texto(texto, 3);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->muestreada);
  EXPECT_EQ(valores(*r, 1), (std::vector<std::string>{"x", "y", "z"}));

  r = leer_texto(texto, 2);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->muestreada);
  EXPECT_EQ(valores(*r, 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(r->perfil[0].suma, 6.0);

  r = leer_texto("a,b\n", 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->filas, 0u);
  EXPECT_FALSE(r->muestreada);
  ASSERT_EQ(r->perfil.size(), 2u);
  EXPECT_EQ(r->perfil[1].n, 0u);
}

TEST(Reader, ErrorStopsProcessingMidBlock) {
  LectorCsv lector(',', 10);
  lector.empujar_bloque(bytes_de("a\n1\n2,3\n4\n"));
  ASSERT_TRUE(lector.error());
  EXPECT_EQ(*lector.error(), texto_fila_con_mas_campos(3, 2, 1));
  lector.empujar_bloque(bytes_de("5\n"));
  auto r = leer_csv(std::move(lector), ',', 0, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), texto_fila_con_mas_campos(3, 2, 1));
}

// Feeds the normalised bytes one at a time: the reference for every faster feed.
std::string byte_a_byte(std::string_view texto, char sep) {
  LectorCsv lector(sep, 3);
  detalle::empujar_byte_a_byte(lector, bytes_de(texto));
  return como_texto(leer_csv(std::move(lector), sep, 0, 0));
}

TEST(Reader, AnyChunkingGivesTheSameResult) {
  const std::string_view textos[] = {
      "a,b\r\n1,\"x\r\ny\"\r\n\"q\"\"\",2\r\n",
      "a;b\r\r\n\"1;\"\"2\";3\r4;5",
      "h\n\"abc",
      "h1,h2\n\xE2\x80\x83 v\xC3,\"\xE9\"\"\"\n,,\n1,2,3\nz",
      "x\n\"\"\"\r\n\"\r",
  };
  for (auto texto : textos) {
    const char sep = detectar_separador(bytes_de(texto));
    const std::string referencia = byte_a_byte(texto, sep);
    for (std::size_t corte = 0; corte <= texto.size(); ++corte) {
      for (std::size_t corte2 = corte; corte2 <= texto.size(); ++corte2) {
        LectorCsv lector(sep, 3);
        lector.empujar_bloque(bytes_de(texto.substr(0, corte)));
        lector.empujar_bloque(bytes_de(texto.substr(corte, corte2 - corte)));
        lector.empujar_bloque(bytes_de(texto.substr(corte2)));
        ASSERT_EQ(como_texto(leer_csv(std::move(lector), sep, 0, 0)), referencia)
            << texto << " cut at " << corte << "," << corte2;
      }
    }
  }
}

// Where stretches may be cut: right after a line end outside quotes, never between CR and LF.
TEST(Reader, CutsBetweenRecords) {
  struct Caso {
    std::string_view texto;
    std::size_t corte;
  };
  const Caso casos[] = {
      {"a\nb", 2},           {"a\r\nb", 3},
      {"a\rb", 2},           {"a\r", 0},           // maybe the first half of CR LF
      {"a\nb\r", 2},         {"\"x\ny\"\nz", 6},   // the first LF is inside quotes
      {"\"x\ny", 0},         {"\"\"\"\n\"\n", 6},  // a doubled quote inside quotes
      {"\"\"\n\"\"\"\n", 3}, {"", 0},
  };
  for (const auto& [texto, corte] : casos) {
    EXPECT_EQ(detalle::ultimo_corte(bytes_de(texto)), corte) << texto;
  }
}

// A batch's cells are kept in four bytes each way, and apart past that (a record of gigabytes):
// with the limit brought down to a few bytes, the rows read back the same, blank and refused
// rows leaving no cell behind.
TEST(Reader, CellsKeptApartReadBackTheSame) {
  const std::string_view texto = "a,bcdef, g \n , \nxy,zzzzz\np,q,r,s\nlargo,,\"u,v\"\n";
  const std::vector<std::vector<std::string>> esperadas = {
      {"a", "bcdef", "g"}, {"xy", "zzzzz", ""}, {"largo", "", "u,v"}};
  for (const std::size_t limite : {std::size_t{detalle::kApartada}, std::size_t{4}}) {
    detalle::FilasDeDatos vacias;
    vacias.limite_en_celda = limite;
    auto trozo = detalle::leer_trozo(bytes_de(texto), 0, ',', 3, std::move(vacias));
    ASSERT_TRUE(trozo.fallo);  // p,q,r,s has four fields: the stretch stops there
    EXPECT_EQ(trozo.fallo->registro, 4u);
    EXPECT_EQ(trozo.filas.filas, 2u);
    // The rest, read on from the refused record, as a stretch of its own.
    detalle::FilasDeDatos mas;
    mas.limite_en_celda = limite;
    const auto resto = texto.substr(texto.find("largo"));
    auto otro = detalle::leer_trozo(bytes_de(resto), 0, ',', 3, std::move(mas));
    ASSERT_FALSE(otro.fallo);
    std::vector<std::vector<std::string>> leidas;
    for (const auto* filas : {&trozo.filas, &otro.filas}) {
      for (std::size_t f = 0; f < filas->filas; ++f) {
        leidas.emplace_back();
        for (std::size_t c = 0; c < 3; ++c) leidas.back().emplace_back(filas->celda(f, 3, c));
      }
    }
    EXPECT_EQ(leidas, esperadas) << limite;
    EXPECT_EQ(trozo.filas.apartadas.empty() && otro.filas.apartadas.empty(),
              limite == detalle::kApartada);
  }
}

TEST(Reader, WorkerThreadsGiveTheSameTable) {
  // Enough rows for many batches; columns of every kind, some rows short, some blank.
  std::string texto = "id,x,cat,txt,vacia,mezcla\n";
  std::uint32_t s = 12345;
  auto azar = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < 40'000; ++i) {
    texto += std::to_string(i) + "," + std::to_string(static_cast<int>(azar() % 2001) - 1000) +
             "." + std::to_string(azar() % 100) + ",c" + std::to_string(azar() % 7) + ",\"t " +
             std::to_string(azar()) + "\",";
    if (azar() % 10 == 0) texto += "NA";
    texto += azar() % 5 == 0 ? ",palabra" : ",1e" + std::to_string(azar() % 30);
    if (azar() % 50 == 0) texto += "\n";
    if (azar() % 40 == 0) texto += "\n1,2";
    texto += "\n";
  }
  const auto referencia = como_texto(leer_texto(texto, 1000, 0));
  ASSERT_EQ(referencia.rfind("error", 0), std::string::npos);
  for (unsigned hilos : {1u, 3u, 6u, 12u}) {
    EXPECT_EQ(como_texto(leer_texto(texto, 1000, hilos)), referencia) << hilos;
  }
  // An error part way abandons the workers cleanly.
  const auto r = leer_texto(texto + "1,2,3,4,5,6,7\n", 10, 4);
  ASSERT_FALSE(r);
}

// Distinct sets reaching their cap on worker threads: one column past it, one exactly at it.
TEST(Reader, DistinctCapOnWorkerThreads) {
  std::string texto = "pasa,justo,mitad\n";
  for (std::size_t i = 0; i < kMaxUnicos + 10; ++i) {
    texto += std::to_string(i) + "," + std::to_string(i % kMaxUnicos) + "," +
             std::to_string(i / 2) + "\n";
  }
  const auto uno = leer_texto(texto, 100, 0);
  ASSERT_TRUE(uno) << uno.error();
  EXPECT_EQ(uno->perfil[0].unicos, kMaxUnicos);
  EXPECT_FALSE(uno->perfil[0].unicos_exactos);
  EXPECT_EQ(uno->perfil[1].unicos, kMaxUnicos);
  EXPECT_TRUE(uno->perfil[1].unicos_exactos);
  EXPECT_EQ(uno->perfil[2].unicos, (kMaxUnicos + 10 + 1) / 2);
  EXPECT_EQ(como_texto(leer_texto(texto, 100, 5)), como_texto(uno));
}

}  // namespace
}  // namespace nucleo
