// zv_huella and zv_abrir through the dispatcher, and the progress they send.
#include "archivos/lecturas_nativas.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "archivos/archivos_frases.hpp"
#include "archivos/concedidos.hpp"
#include "ayudas.hpp"

namespace {

using nlohmann::json;
using prueba::CarpetaTemporal;
using prueba::kNoAutorizada;
namespace fs = std::filesystem;

// Expected SHA-256 digest for files holding the three bytes "abc"; the fingerprint tests and the
// removed-file test compare replies against it.
constexpr const char* kShaAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kShaVacio =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Sets both the access and modification times to s seconds plus ns nanoseconds; flags 0 follows
// links, and the assertion fails the calling test if utimensat returns non-zero.
void poner_mtime(const std::string& ruta, time_t s, long ns) {
  const timespec t[2] = {{s, ns}, {s, ns}};
  ASSERT_EQ(utimensat(AT_FDCWD, ruta.c_str(), t, 0), 0);
}

struct Nativas : ::testing::Test {
  CarpetaTemporal carpeta;
  prueba::Shell shell;
};

TEST_F(Nativas, FingerprintReplies) {
  const auto abc = carpeta.archivo("abc.txt", "abc");
  const auto vacio = carpeta.archivo("vacio.txt", "");
  const auto antiguo = carpeta.archivo("antiguo.txt", "abc");
  fs::create_symlink(abc, carpeta / "enlace");
  // 1,700,000,000 s and 123,456,789 ns come back as "modificado":1700000000123, milliseconds with
  // the sub-millisecond part dropped.
  poner_mtime(abc, 1'700'000'000, 123'456'789);
  // At the epoch itself the reply still carries "modificado", as 0.
  poner_mtime(vacio, 0, 0);
  // Five seconds before the epoch: the expected reply for this file has no "modificado" key at
  // all.
  poner_mtime(antiguo, -5, 0);
  // Only the three real files are granted; the link is not, yet asking through it still succeeds.
  for (const auto& r : {abc, vacio, antiguo}) shell.autorizar(r);
  struct Caso {
    std::string pedida, respuesta;
  };
  // Replies are compared as exact strings, so key order (bytes, modificado, nombre, ruta, sha256)
  // and the absence of spaces are part of what is checked.
  const std::vector<Caso> casos = {
      {abc, R"({"bytes":3,"modificado":1700000000123,"nombre":"abc.txt","ruta":")" + abc +
                R"(","sha256":")" + kShaAbc + "\"}"},
      // Asked through a link: the reply names the granted canonical path.
      {carpeta / "enlace", R"({"bytes":3,"modificado":1700000000123,"nombre":"abc.txt","ruta":")" +
                               abc + R"(","sha256":")" + kShaAbc + "\"}"},
      {vacio, R"({"bytes":0,"modificado":0,"nombre":"vacio.txt","ruta":")" + vacio +
                  R"(","sha256":")" + kShaVacio + "\"}"},
      {antiguo, R"({"bytes":3,"nombre":"antiguo.txt","ruta":")" + antiguo + R"(","sha256":")" +
                    kShaAbc + "\"}"},
  };
  for (const auto& c : casos) {
    auto r = shell.llamar("zv_huella", {{"ruta", c.pedida}});
    EXPECT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, c.respuesta);
  }
  // Progress events are only sent by zv_abrir, as the later tests show.
  EXPECT_TRUE(shell.app->eventos().empty()) << "zv_huella sends no progress";
}

// The byte 0xFF is not valid UTF-8; the reply replaces it with the encoded replacement character
// EF BF BD in both the name and the path, while the digest shows the real file was still found and
// read.
TEST_F(Nativas, FingerprintOfAPathThatIsNotUtf8) {
  const auto raro = carpeta.archivo("h\xff.csv", "abc");
  shell.autorizar(raro);
  auto r = shell.llamar("zv_huella", {{"ruta", raro}});
  ASSERT_TRUE(r.ok) << r.json;
  auto v = json::parse(r.json);
  EXPECT_EQ(v["nombre"], "h\xef\xbf\xbd.csv");
  EXPECT_EQ(v["ruta"], carpeta.ruta() + "/h\xef\xbf\xbd.csv");
  EXPECT_EQ(v["sha256"], kShaAbc);
}

TEST_F(Nativas, OpeningADelimitedFile) {
  // Twelve bytes: a header and two rows of four bytes each, so "filas" counts 2 with the header
  // excluded.
  const auto csv = carpeta.archivo("datos.csv", "a,b\n1,x\n2,y\n");
  shell.autorizar(csv);
  auto r = shell.llamar("zv_abrir", {{"ruta", csv}});
  ASSERT_TRUE(r.ok) << r.json;
  auto v = json::parse(r.json);
  EXPECT_EQ(v["huella"]["ruta"], csv);
  EXPECT_EQ(v["huella"]["bytes"], 12);
  EXPECT_EQ(v["tabla"]["bytes"], 12);
  EXPECT_EQ(v["tabla"]["filas"], 2);
  EXPECT_EQ(v["tabla"]["filasMuestra"], 2);
  EXPECT_EQ(v["tabla"]["muestreada"], false);
  EXPECT_EQ(v["tabla"]["separador"], ",");
  EXPECT_EQ(v["tabla"]["columnas"][1], json({{"nombre", "b"}, {"valores", {"x", "y"}}}));
  // The raw reply must begin with the fingerprint object, and inside it with "bytes".
  EXPECT_TRUE(r.json.starts_with(R"({"huella":{"bytes":12,"modificado":)")) << r.json;

  using Evento = std::pair<std::string, std::string>;
  // A 12-byte file is read in one block, so each phase reports exactly once with bytes equal to
  // total.
  EXPECT_EQ(shell.app->eventos(),
            (std::vector<Evento>{
                {"zv://progreso",
                 R"({"bytes":12,"fase":"huella","rotulo":"Firmando el archivo","total":12})"},
                {"zv://progreso",
                 R"({"bytes":12,"fase":"tabla","rotulo":"Leyendo y perfilando","total":12})"},
            }));

  // A sample cap of 1 keeps one of the two rows and marks the table as sampled.
  auto m = shell.llamar("zv_abrir", {{"ruta", csv}, {"muestraMax", 1}});
  ASSERT_TRUE(m.ok) << m.json;
  auto w = json::parse(m.json);
  EXPECT_EQ(w["tabla"]["filasMuestra"], 1);
  EXPECT_EQ(w["tabla"]["muestreada"], true);
}

TEST_F(Nativas, FailuresAndTheirOrder) {
  const auto ajeno = carpeta.archivo("ajeno.parquet", "PAR1");
  const auto parquet = carpeta.archivo("granted.parquet", "PAR1");
  const auto vacio = carpeta.archivo("vacio.csv", "");
  // A directory and a FIFO named .csv pass the extension check, so their failures come from the
  // read.
  fs::create_directory(carpeta / "carpeta.csv");
  const auto sub = carpeta / "carpeta.csv";
  const auto fifo = carpeta / "tuberia.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // ajeno is deliberately left out of the grants.
  for (const auto& r : {parquet, vacio, sub, fifo}) shell.autorizar(r);
  // The Linux EISDIR message in the form the dispatcher passes it on.
  const std::string es_carpeta = "Is a directory (os error 21)";
  const auto no_es = zavel::archivos::texto_no_es_archivo(fifo);
  const std::string extension =
      "El núcleo nativo sólo recorre texto delimitado en streaming (.csv, .tsv, .txt, .psv, "
      ".tab, .dat), y «" +
      parquet +
      "» no lo es. Zavel SÍ abre este archivo, por la otra puerta: los formatos binarios y "
      "columnares —.parquet, .arrow, .xlsx, .dta, .sav, .rds, .json— se leen enteros y los "
      "descodifica la aplicación. Si has llegado aquí es que el reparto de `P.vaEntero` no lo "
      "mandó por donde debía.";
  struct Caso {
    std::string orden;
    json args;
    std::string error;
  };
  // The last four cases also use the ungranted path, yet they fail on argument parsing, so
  // argument errors are reported before the grant is checked.
  const std::vector<Caso> casos = {
      {"zv_abrir", {{"ruta", ajeno}}, kNoAutorizada},  // the check comes before the extension
      {"zv_abrir", {{"ruta", parquet}}, extension},
      {"zv_abrir", {{"ruta", vacio}}, "El archivo está vacío."},
      {"zv_abrir", {{"ruta", sub}}, es_carpeta},
      {"zv_abrir", {{"ruta", fifo}}, no_es},
      {"zv_huella", {{"ruta", sub}}, es_carpeta},
      {"zv_huella", {{"ruta", fifo}}, no_es},
      {"zv_huella", {{"ruta", ajeno}}, kNoAutorizada},
      {"zv_abrir",
       {{"ruta", ajeno}, {"muestraMax", -1}},
       "invalid args `muestraMax` for command `zv_abrir`: invalid value: integer `-1`, expected "
       "u64"},
      {"zv_abrir",
       {{"ruta", ajeno}, {"muestraMax", 1.5}},
       "invalid args `muestraMax` for command `zv_abrir`: invalid type: floating point `1.5`, "
       "expected u64"},
      {"zv_abrir",
       {{"ruta", ajeno}, {"muestraMax", "5"}},
       "invalid args `muestraMax` for command `zv_abrir`: invalid type: string \"5\", expected "
       "u64"},
      {"zv_abrir",
       {{"muestraMax", 5}},
       "invalid args `ruta` for command `zv_abrir`: command zv_abrir missing required key ruta"},
  };
  for (const auto& c : casos) {
    auto r = shell.llamar(c.orden, c.args);
    // Failure replies can be long, so only the first 200 characters are shown if one unexpectedly
    // succeeds.
    EXPECT_FALSE(r.ok) << r.json.substr(0, 200);
    EXPECT_EQ(r.texto(), c.error) << c.orden << " " << c.args.dump();
  }
}

// The file is removed after it has been checked, and the later reads use what abrir_concedido
// returned, not the path.
TEST_F(Nativas, AFileRemovedAfterItsCheckIsStillReadAsOpened) {
  const auto csv = carpeta.archivo("se_va.csv", "abc");
  shell.autorizar(csv);
  const auto quitar = [&] { fs::remove(csv); };
  // The quitar lambda is handed to abrir_concedido and deletes the file; the digest still matches
  // "abc", so the bytes came from the handle that was opened.
  auto abierto = zavel::archivos::abrir_concedido(*shell.autorizadas, csv, quitar);
  ASSERT_TRUE(abierto);
  auto h = zavel::archivos::firmar_archivo(*abierto);
  ASSERT_TRUE(h) << h.error();
  EXPECT_EQ(json::parse(*h)["sha256"], kShaAbc);

  // The file is written again with a header and one row, then opened and removed once more.
  carpeta.archivo("se_va.csv", "a\n1\n");
  abierto = zavel::archivos::abrir_concedido(*shell.autorizadas, csv, quitar);
  ASSERT_TRUE(abierto);
  // std::nullopt leaves the sample uncapped, and the real clock drives the throttle.
  auto t = zavel::archivos::abrir_delimitado(*shell.app, *abierto, std::nullopt,
                                             nucleo::reloj_del_sistema());
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(json::parse(*t)["tabla"]["filas"], 1);
  // Once gone, the path is no longer what was granted.
  EXPECT_EQ(shell.llamar("zv_huella", {{"ruta", csv}}).texto(), kNoAutorizada);
}

// 1,048,574 bytes: four fingerprint reads; the table pass reads 64 KiB, the rest of the
// buffer's first 256 KiB, then 256 KiB at a time.
std::string un_mebibyte_de_csv() {
  // Four header bytes plus 104,857 rows of ten bytes give 1,048,574, two bytes short of a MiB.
  std::string s = "a,b\n";
  for (int i = 0; i < 104'857; ++i) s += "1234,5678\n";
  return s;
}

TEST_F(Nativas, ProgressIsThrottledByTheClockGiven) {
  const auto csv = carpeta.archivo("grande.csv", un_mebibyte_de_csv());
  const std::uint64_t total = 1'048'574;
  using Informe = std::pair<std::string, std::uint64_t>;
  // Collects each event as a (phase, bytes) pair, checking on the way that every event is a
  // progress event carrying the whole size.
  auto informes = [&] {
    std::vector<Informe> v;
    for (const auto& [nombre, carga] : shell.app->eventos()) {
      EXPECT_EQ(nombre, "zv://progreso");
      auto j = json::parse(carga);
      EXPECT_EQ(j["total"], total);
      v.emplace_back(j["fase"], j["bytes"]);
    }
    return v;
  };
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

  // A clock that never moves: only the first report, the change of phase and each pass's last
  // block.
  auto abierto = plataforma::ArchivoDeLectura::abrir(csv);
  ASSERT_TRUE(abierto);
  // 262,144 is the first 256 KiB fingerprint block, and 65,536 is the first 64 KiB table read.
  auto quieto =
      zavel::archivos::abrir_delimitado(*shell.app, *abierto, std::nullopt, [&] { return t0; });
  ASSERT_TRUE(quieto) << quieto.error();
  EXPECT_EQ(informes(),
            (std::vector<Informe>{
                {"huella", 262'144}, {"huella", total}, {"tabla", 65'536}, {"tabla", total}}));

  // A clock that moves a second per reading: every report.
  prueba::Shell otra;
  // A fresh application takes over so the event log starts empty for the second reading.
  shell.app = std::move(otra.app);
  auto ahora = t0;
  abierto = plataforma::ArchivoDeLectura::abrir(csv);
  ASSERT_TRUE(abierto);
  // Every clock call advances one second, so no report is held back: the fingerprint reports at
  // 256, 512 and 768 KiB and at the end, and the table after 64 KiB, at 256 KiB, then every 256
  // KiB up to the end.
  auto veloz = zavel::archivos::abrir_delimitado(*shell.app, *abierto, std::nullopt,
                                                 [&] { return ahora += std::chrono::seconds(1); });
  ASSERT_TRUE(veloz) << veloz.error();
  EXPECT_EQ(informes(), (std::vector<Informe>{{"huella", 262'144},
                                              {"huella", 524'288},
                                              {"huella", 786'432},
                                              {"huella", total},
                                              {"tabla", 65'536},
                                              {"tabla", 262'144},
                                              {"tabla", 524'288},
                                              {"tabla", 786'432},
                                              {"tabla", total}}));
  // Every row is counted, not only the progress.
  EXPECT_EQ(json::parse(*veloz)["tabla"]["filas"], 104'857);
}

TEST_F(Nativas, TwoOpeningsAtOnceEachGetTheirOwnTableAndProgress) {
  std::string a = "x,y,z\n", b = "p;q\n";
  for (int i = 0; i < 200'000; ++i) a += "1,2,3\n";
  for (int i = 0; i < 300'000; ++i) b += "4;5\n";
  const auto ra = carpeta.archivo("a.csv", a);
  const auto rb = carpeta.archivo("b.txt", b);
  shell.autorizar(ra);
  shell.autorizar(rb);
  // Both calls are sent before either is awaited, so the two readings overlap; muestraMax 0 keeps
  // no sample rows.
  auto fa = shell.app->enviar("zv_abrir", json{{"ruta", ra}, {"muestraMax", 0}});
  auto fb = shell.app->enviar("zv_abrir", json{{"ruta", rb}, {"muestraMax", 0}});
  ASSERT_EQ(fa.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(fb.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  auto va = json::parse(fa.get().json);
  auto vb = json::parse(fb.get().json);
  EXPECT_EQ(va["huella"]["ruta"], ra);
  EXPECT_EQ(va["tabla"]["filas"], 200'000);
  EXPECT_EQ(va["tabla"]["separador"], ",");
  EXPECT_EQ(vb["huella"]["ruta"], rb);
  EXPECT_EQ(vb["tabla"]["filas"], 300'000);
  EXPECT_EQ(vb["tabla"]["separador"], ";");

  // Each reading throttles alone: both send their first report and each pass's last block.
  for (const std::uint64_t total : {a.size(), b.size()}) {
    std::vector<std::string> fases_completas;
    for (const auto& [nombre, carga] : shell.app->eventos()) {
      auto j = json::parse(carga);
      if (j["total"] == total && j["bytes"] == total) fases_completas.push_back(j["fase"]);
    }
    EXPECT_EQ(fases_completas, (std::vector<std::string>{"huella", "tabla"})) << total;
  }
}

}  // namespace
