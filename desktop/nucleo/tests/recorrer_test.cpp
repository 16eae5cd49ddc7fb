#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "ayudas.hpp"
#include "nucleo/recorrer_delimitado.hpp"
#include "plataforma/pruebas.hpp"

namespace nucleo {
namespace {

using namespace std::chrono_literals;

std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A clock that moves on by `paso` at every reading, and the reports it let through.
struct Lectura {
  std::chrono::steady_clock::time_point ahora{};
  std::chrono::milliseconds paso{0};
  std::vector<std::pair<Fase, std::uint64_t>> eventos;
  AdelantoDeColumnas adelantar;
  unsigned hilos = hilos_de_perfil_por_omision();

  zavel::Resultado<std::string> recorrer(const std::filesystem::path& ruta,
                                         std::optional<std::uint64_t> muestra = std::nullopt) {
    return recorrer_delimitado(
        ruta, muestra, [&](const Progreso& p) { eventos.emplace_back(p.fase, p.bytes); },
        [&] { return ahora += paso; }, hilos, adelantar);
  }
};

TEST(Recorrer, WholeReplyOfASmallFile) {
  prueba::CarpetaTemporal d;
  const auto ruta = d.escribir("pequeno.csv", leer_archivo(ZAVEL_DATOS_NUCLEO "/pequeno.csv"));
  const auto hora = std::chrono::sys_seconds(std::chrono::seconds(1'600'000'000)) + 5ms;
  std::filesystem::last_write_time(ruta, std::chrono::file_clock::from_sys(hora));
  Lectura l;
  const auto r = l.recorrer(ruta);
  ASSERT_TRUE(r) << r.error();
  const std::string esperado =
      R"({"huella":{"bytes":110,"modificado":1600000000005,"nombre":"pequeno.csv","ruta":")" +
      ruta.native() + R"(","sha256":")" + nucleo::huella_de_archivo(ruta, nullptr)->sha256 +
      R"("},"tabla":)" + leer_archivo(ZAVEL_DATOS_NUCLEO "/pequeno.tabla.json");
  EXPECT_EQ(*r + "\n", esperado);
}

// A FIFO with no writer must not hold the reading thread: it reads as an empty file.
TEST(Recorrer, FifoSinEscritorNoSeQuedaEsperando) {
  prueba::CarpetaTemporal d;
  const auto ruta = d.ruta() / "tuberia.csv";
  ASSERT_TRUE(plataforma::pruebas::crear_tuberia(ruta));
  auto resultado = std::async(std::launch::async, [&] {
    Lectura l;
    return l.recorrer(ruta);
  });
  ASSERT_EQ(resultado.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(resultado.get());
}

TEST(Recorrer, ExtensionCheck) {
  const char* aceptadas[] = {"/d/datos.csv", "/d/DATOS.CSV", "x.Tsv", "a.b.txt",
                             "a.psv",        "a.tab",        "a.dat", "/d/datos.csv/"};
  for (const char* r : aceptadas) EXPECT_FALSE(rechazo_por_extension(r)) << r;
  const char* rechazadas[] = {"/d/datos.csv.gz", "/d/.csv", "/d/datos.",        "/d/datos",
                              "/d/..",           "/",       "/d/datos.parquet", "/d/datos.cs v"};
  for (const char* r : rechazadas) EXPECT_TRUE(rechazo_por_extension(r)) << r;

  Lectura l;
  const auto r = l.recorrer("/no/existe/datos\xFF.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "El núcleo nativo sólo recorre texto delimitado en streaming (.csv, .tsv, .txt, "
            ".psv, .tab, .dat), y «/no/existe/datos\xEF\xBF\xBD.json» no lo es. Zavel SÍ abre "
            "este archivo, por la otra puerta: los formatos binarios y columnares —.parquet, "
            ".arrow, .xlsx, .dta, .sav, .rds, .json— se leen enteros y los descodifica la "
            "aplicación. Si has llegado aquí es que el reparto de `P.vaEntero` no lo mandó por "
            "donde debía.");
  EXPECT_TRUE(l.eventos.empty());
}

TEST(Recorrer, SampleCapFromTheArgument) {
  EXPECT_EQ(tope_de_muestra(std::nullopt), 200'000u);
  EXPECT_EQ(tope_de_muestra(5'000'000), 1'000'000u);
  EXPECT_EQ(tope_de_muestra(1'000'000), 1'000'000u);
  EXPECT_EQ(tope_de_muestra(0), 0u);

  prueba::CarpetaTemporal d;
  const auto ruta = d.escribir("t.csv", "a,b\n1,2\n3,4\n");
  Lectura l;
  const auto j = nlohmann::json::parse(*l.recorrer(ruta, 0));
  EXPECT_EQ(j["tabla"]["filasMuestra"], 0);
  EXPECT_EQ(j["tabla"]["muestreada"], true);
  EXPECT_EQ(j["tabla"]["columnas"][1]["valores"], nlohmann::json::array());
}

TEST(Recorrer, ProgressOfBothPasses) {
  prueba::CarpetaTemporal d;
  std::string texto = "a,b\n";
  while (texto.size() < 300'000) texto += "12345,abcdefghi\n";
  texto.resize(300'000);
  texto.back() = '\n';
  const auto ruta = d.escribir("p.csv", texto);

  Lectura todas;  // 200 ms per clock reading: nothing is throttled
  todas.paso = 200ms;
  ASSERT_TRUE(todas.recorrer(ruta));
  const std::vector<std::pair<Fase, std::uint64_t>> esperadas = {{Fase::huella, 262'144},
                                                                 {Fase::huella, 300'000},
                                                                 {Fase::tabla, 65'536},
                                                                 {Fase::tabla, 262'144},
                                                                 {Fase::tabla, 300'000}};
  EXPECT_EQ(todas.eventos, esperadas);

  Lectura quieta;  // the clock never moves: only first, phase change and last blocks
  ASSERT_TRUE(quieta.recorrer(ruta));
  const std::vector<std::pair<Fase, std::uint64_t>> pocas = {{Fase::huella, 262'144},
                                                             {Fase::huella, 300'000},
                                                             {Fase::tabla, 65'536},
                                                             {Fase::tabla, 300'000}};
  EXPECT_EQ(quieta.eventos, pocas);
}

TEST(Recorrer, FileOfExactlyOneFirstChunk) {
  prueba::CarpetaTemporal d;
  std::string texto = "x\n";
  while (texto.size() < 65'536) texto += "7\n";
  ASSERT_EQ(texto.size(), 65'536u);
  Lectura l;
  l.paso = 200ms;
  const auto r = l.recorrer(d.escribir("e.csv", texto));
  ASSERT_TRUE(r);
  EXPECT_EQ(nlohmann::json::parse(*r)["tabla"]["filas"], 32'767);
  const std::vector<std::pair<Fase, std::uint64_t>> esperadas = {{Fase::huella, 65'536},
                                                                 {Fase::tabla, 65'536}};
  EXPECT_EQ(l.eventos, esperadas);
}

TEST(Recorrer, CrLfSplitAcrossReads) {
  prueba::CarpetaTemporal d;
  // A CR as the last byte of the first chunk (65,535) and of the first full read (262,143).
  for (std::size_t posicion : {std::size_t{65'535}, std::size_t{262'143}}) {
    std::string crlf = "a,b\r\n";
    while (crlf.size() < posicion) crlf += "1,2\r\n";
    crlf.resize(posicion);
    crlf += "\r\n3,4\r\n";
    std::string lf;
    for (const char c : crlf) {
      if (c != '\r') lf += c;
    }
    ASSERT_EQ(crlf[posicion], '\r');
    Lectura a, b;
    const auto ra = a.recorrer(d.escribir("crlf.csv", crlf));
    const auto rb = b.recorrer(d.escribir("lf.csv", lf));
    ASSERT_TRUE(ra) << ra.error();
    ASSERT_TRUE(rb) << rb.error();
    auto ja = nlohmann::json::parse(*ra)["tabla"];
    auto jb = nlohmann::json::parse(*rb)["tabla"];
    ja.erase("bytes");
    jb.erase("bytes");
    EXPECT_EQ(ja, jb) << posicion;
  }
}

TEST(Recorrer, EmptyAndBomOnlyFiles) {
  prueba::CarpetaTemporal d;
  for (std::string_view contenido : {std::string_view(""), std::string_view("\xEF\xBB\xBF")}) {
    Lectura l;
    const auto r = l.recorrer(d.escribir("v.csv", contenido));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "El archivo está vacío.");
    const std::vector<std::pair<Fase, std::uint64_t>> esperadas =
        contenido.empty()
            ? std::vector<std::pair<Fase, std::uint64_t>>{{Fase::tabla, 0}}
            : std::vector<std::pair<Fase, std::uint64_t>>{{Fase::huella, 3}, {Fase::tabla, 3}};
    EXPECT_EQ(l.eventos, esperadas);
  }
}

TEST(Recorrer, TabSeparatorAndHeaderOnly) {
  prueba::CarpetaTemporal d;
  Lectura l;
  const auto r = l.recorrer(d.escribir("t.tsv", "a\tb\tc\n"));
  ASSERT_TRUE(r);
  EXPECT_NE(r->find(R"("separador":"\t")"), std::string::npos);
  const auto t = nlohmann::json::parse(*r)["tabla"];
  EXPECT_EQ(t["filas"], 0);
  EXPECT_EQ(t["muestreada"], false);
  EXPECT_EQ(t["columnas"].size(), 3u);
  EXPECT_EQ(t["perfil"][2]["n"], 0);
  EXPECT_EQ(t["perfil"][2]["propFaltantes"], 0.0);
}

TEST(Recorrer, ReaderErrorsInFirstAndLaterChunks) {
  prueba::CarpetaTemporal d;
  Lectura l;
  auto r = l.recorrer(d.escribir("a.csv", "a,b\n1,2,3\n"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La fila 2 del CSV tiene más campos que la cabecera (3 frente a 2).");

  std::string grande = "a,b\n";
  for (int i = 0; i < 50'000; ++i) grande += "1,2\n";
  grande += "\"sin cerrar\n";
  r = l.recorrer(d.escribir("b.csv", grande));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El CSV termina dentro de un campo entrecomillado.");

  grande += "\"\n5,6,7\n";
  r = l.recorrer(d.escribir("c.csv", grande));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La fila 50003 del CSV tiene más campos que la cabecera (3 frente a 2).");
}

// Once the sample is complete its columns may go ahead; put back where the reply then holds
// null, they give the very text of a reading that sent nothing ahead.
TEST(Recorrer, ColumnsSentAheadOnceTheSampleIsComplete) {
  prueba::CarpetaTemporal d;
  std::string texto = "id,texto\n";
  for (int i = 0; i < 30'000; ++i) texto += std::to_string(i) + ",\"a \"\"b\"\" \xC3\xB1\"\n";
  const auto ruta = d.escribir("g.csv", texto);
  struct Caso {
    std::optional<std::uint64_t> muestra;
    bool acepta;
    std::size_t llamadas;
  };
  const Caso casos[] = {
      {3, true, 1},             // complete within the first chunk, more to read
      {3, false, 1},            // refused: the reply carries them itself
      {30'000, true, 1},        // complete on the last row
      {std::nullopt, true, 0},  // 30,000 rows never fill 200,000
      {0, true, 0},             // nothing kept, nothing to send
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.muestra ? std::to_string(*c.muestra) : "null");
    Lectura sin;
    const auto entera = sin.recorrer(ruta, c.muestra);
    ASSERT_TRUE(entera) << entera.error();
    Lectura con;
    std::vector<std::string> enviadas;
    con.adelantar = [&](const std::vector<std::string>& nombres,
                        std::vector<ValoresDeMuestra>& muestra) {
      enviadas.push_back(escribir_columnas(nombres, muestra));
      // Taken: whatever the reading does next, the reply goes without them.
      for (auto& m : muestra) {
        if (c.acepta) ValoresDeMuestra(std::move(m));
      }
      return c.acepta;
    };
    const auto r = con.recorrer(ruta, c.muestra);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(enviadas.size(), c.llamadas);
    std::string reunida = *r;
    if (c.acepta && c.llamadas == 1) {
      const std::string hueco = "\"columnas\":null";
      const auto pos = reunida.find(hueco);
      ASSERT_NE(pos, std::string::npos);
      reunida.replace(pos + hueco.size() - 4, 4, enviadas[0]);
    }
    EXPECT_EQ(reunida, *entera);
  }

  // An error after the columns went ahead is still the reading's only outcome.
  texto += "1,2,3\n";
  Lectura con;
  int llamadas = 0;
  con.adelantar = [&](const std::vector<std::string>&, std::vector<ValoresDeMuestra>&) {
    return ++llamadas, true;
  };
  const auto r = con.recorrer(d.escribir("e.csv", texto), 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La fila 30002 del CSV tiene más campos que la cabecera (3 frente a 2).");
  EXPECT_EQ(llamadas, 1);
}

// The reading cut into stretches on worker threads against the one on the reading thread alone:
// the same reply, the same progress events and the same columns sent ahead, with an error part
// way too. Several MiB, so that many stretches are cut, some inside quoted line breaks.
TEST(Recorrer, WorkerThreadsReadAsTheReadingThreadAlone) {
  prueba::CarpetaTemporal d;
  std::string texto = "\xEF\xBB\xBFid;valor;nota;vacia\r\n";
  std::uint32_t s = 7;
  auto azar = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
  while (texto.size() < 3'500'000) {
    texto += std::to_string(azar() % 100'000) + ";" + std::to_string(azar() % 1000) + "." +
             std::to_string(azar() % 10);
    switch (azar() % 6) {
      case 0:
        texto += ";\"dos\r\nlíneas; \"\"citadas\"\"\"";
        break;
      case 1:
        texto += ";NA;";
        break;
      case 2:
        texto += ";\"\xE9\"";
        break;
      default:
        texto += ";t" + std::to_string(azar() % 50);
        break;
    }
    texto += azar() % 30 == 0 ? "\r\n;;;\r\n" : azar() % 2 ? "\r\n" : "\n";
  }
  struct Caso {
    std::string nombre;
    std::string contenido;
    std::optional<std::uint64_t> muestra;
  };
  const Caso casos[] = {
      {"limpio.csv", texto, std::nullopt},
      {"muestra.csv", texto, 20'000},  // complete in a later chunk: columns go ahead
      {"error.csv", texto.substr(0, 2'600'000) + "\n1;2;3;4;5\n" + texto.substr(2'600'000), 20'000},
      {"sin-cerrar.csv", texto + "\"abierta\n", 5},
      // The last stretch, read by a worker too: a refused row in it, and a last row with no line
      // end after it.
      {"error-al-final.csv", texto + "1;2;3;4;5\n7;8\n", std::nullopt},
      {"sin-salto.csv", texto + "9;1.5;x;\"y\"", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto ruta = d.escribir(c.nombre, c.contenido);
    std::vector<std::string> enviadas[2];
    Lectura l[2];
    std::optional<zavel::Resultado<std::string>> r[2];
    for (int k = 0; k < 2; ++k) {
      l[k].paso = 200ms;  // nothing throttled: every event compared
      l[k].hilos = k == 0 ? 0 : 5;
      l[k].adelantar = [&, k](const std::vector<std::string>& nombres,
                              std::vector<ValoresDeMuestra>& muestra) {
        enviadas[k].push_back(escribir_columnas(nombres, muestra));
        return true;
      };
      r[k].emplace(l[k].recorrer(ruta, c.muestra));
    }
    const auto& a = *r[0];
    const auto& b = *r[1];
    ASSERT_EQ(static_cast<bool>(a), static_cast<bool>(b));
    EXPECT_EQ(a ? *a : a.error(), b ? *b : b.error());
    if (!a) {
      EXPECT_EQ(a.posicion(), b.posicion());
    }
    EXPECT_EQ(l[0].eventos, l[1].eventos);
    EXPECT_GT(l[0].eventos.size(), 5u);
    EXPECT_EQ(enviadas[0], enviadas[1]);
  }
}

// A clock that throws (the application is ending) ends the reading there, on either path, with
// the fingerprint's own thread stopped on the way out.
// A survey table of 100,000 columns on worker threads: picking each column's turn must not cost
// the number of columns (it did: two minutes for a file of 24 MB). The bound only catches that; a
// sound reading takes seconds.
TEST(Recorrer, WideFileOnWorkerThreads) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "una guarda de cuelgue a toda velocidad; con los sanitizadores tarda minutos";
#endif
  prueba::CarpetaTemporal d;
  constexpr std::size_t kColumnas = 100'000;
  std::string texto;
  for (std::size_t c = 0; c < kColumnas; ++c) texto += (c ? ",c" : "c") + std::to_string(c);
  texto += "\n";
  for (std::size_t f = 0; f < 40; ++f) {
    for (std::size_t c = 0; c < kColumnas; ++c) {
      if (c) texto += ',';
      texto += std::to_string(f * c % 7);
    }
    texto += "\n";
  }
  const auto ruta = d.escribir("ancha.csv", texto);
  Lectura varios;
  varios.hilos = 7;
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = varios.recorrer(ruta, 5);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 60s);
  ASSERT_TRUE(r) << r.error();
  Lectura uno;
  uno.hilos = 0;
  EXPECT_EQ(*r, *uno.recorrer(ruta, 5));
  const auto j = nlohmann::json::parse(*r);
  EXPECT_EQ(j["tabla"]["filas"], 40);
  const auto& ultima = j["tabla"]["perfil"][kColumnas - 1];
  EXPECT_EQ(ultima["n"], 40);
  EXPECT_EQ(ultima["numericos"], 40);
  EXPECT_EQ(j["tabla"]["columnas"][kColumnas - 1]["valores"],
            nlohmann::json::parse(R"(["0","4","1","5","2"])"));
}

// A quote that never closes makes the rest of the file one field, held whole until it ends: the
// reading stops once a record passes the ceiling, whatever the file's size. On the reading thread
// alone: the worker threads' path checks at the same place after each chunk, but takes such a
// field a byte at a time, which would make this test slow.
TEST(Recorrer, ARecordPastTheCeilingEndsTheReading) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "recorre más de 256 MB dos veces; con los sanitizadores tarda minutos";
#endif
  prueba::CarpetaTemporal d;
  struct Caso {
    std::string inicio;
    std::uint64_t registro;
  };
  Lectura lectura;
  lectura.hilos = 0;
  for (const auto& c : {Caso{"a,b\n1,2\n\n3,\"", 4}, Caso{"\"a", 1}}) {
    const auto ruta = d.escribir("comillas.csv", c.inicio);
    // Zeros past the quote, without writing them: field content like any other byte.
    std::filesystem::resize_file(ruta, kTopeDeRegistro + (4 << 20));
    const auto r = lectura.recorrer(ruta);
    ASSERT_FALSE(r) << c.inicio;
    EXPECT_EQ(r.error(), "La fila " + std::to_string(c.registro) +
                             " del CSV pasa de 256 MB sin terminar: seguramente unas comillas se "
                             "abren y no se cierran.");
  }
  // At the end of a shorter file the same field is the sentence it always was.
  const auto corto = d.escribir("corto.csv", "a,b\n1,\"");
  std::filesystem::resize_file(corto, 8 << 20);
  EXPECT_EQ(lectura.recorrer(corto).error(), kTerminaEntreComillas);
}

TEST(Recorrer, AClockThatThrowsEndsTheReading) {
  prueba::CarpetaTemporal d;
  std::string texto = "a,b\n";
  while (texto.size() < 4'000'000) texto += std::to_string(texto.size()) + ",x\n";
  const auto ruta = d.escribir("largo.csv", texto);
  for (const unsigned hilos : {0u, 4u}) {
    SCOPED_TRACE(hilos);
    int lecturas = 0;
    const Reloj reloj = [&] {
      if (++lecturas > 3) throw std::runtime_error("parada");
      return std::chrono::steady_clock::now();
    };
    EXPECT_THROW(recorrer_delimitado(
                     ruta, std::nullopt, [](const Progreso&) {}, reloj, hilos),
                 std::runtime_error);
  }
}

TEST(Recorrer, SystemErrors) {
  prueba::CarpetaTemporal d;
  Lectura l;
  auto r = l.recorrer(d.ruta() / "falta.csv");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  std::filesystem::create_directories(d.ruta() / "carpeta.csv");
  r = l.recorrer(d.ruta() / "carpeta.csv");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace nucleo
