// Reading and writing a project folder through the dispatcher, as the page calls them.
#include <chrono>
#include <filesystem>

#include "entorno.hpp"

namespace prueba {
namespace {

// 64 MiB, the largest file size the tests expect a read or a write to accept.
constexpr std::size_t kTope = 67'108'864;

using Proyecto = Entorno;

// One record in the object form that zv_proyecto_escribir takes in its "archivos" list.
json archivo(const std::string& nombre, const std::string& contenido) {
  return {{"nombre", nombre}, {"contenido", contenido}};
}

// Sets a file's modification time from a system-clock second, converted with file_clock::from_sys.
void poner_hora(const std::string& ruta, std::chrono::sys_seconds cuando) {
  fs::last_write_time(ruta, std::chrono::file_clock::from_sys(cuando));
}

TEST_F(Proyecto, LeerDaCadaFormaDeEntrada) {
  auto c = carpeta_concedida();
  escribir(c + "/datos.csv", "a,b\n");
  escribir(c + "/vacio.txt", "");
  escribir(c + "/latin1.txt", "\xF1");
  escribir(c + "/bom.md", "\xEF\xBB\xBFhola");
  escribir(c + "/.zavel-manifiesto.json", "{}");
  // A directory with an accepted name must be answered as absent, not read.
  fs::create_directory(c + "/sub.csv");
  using namespace std::chrono;
  // A time before 1970 is answered with "modificado": null. The file set to 1970-01-01 below gets
  // 0, so zero is a real value and not a sign of a missing one.
  poner_hora(c + "/datos.csv", sys_days{1960y / 1 / 1});
  poner_hora(c + "/vacio.txt", sys_days{1970y / 1 / 1});
  // 2020-01-01 is 1577836800 s after the epoch; one second more gives 1577836801000 ms.
  poner_hora(c + "/latin1.txt", sys_days{2020y / 1 / 1} + 1s);
  // Adding 1999 ms checks that milliseconds are kept (1577836801999) and not cut off to whole
  // seconds.
  fs::last_write_time(c + "/bom.md",
                      file_clock::from_sys(sys_seconds{sys_days{2020y / 1 / 1}}) + 1999ms);
  poner_hora(c + "/.zavel-manifiesto.json", sys_days{2020y / 1 / 1});

  // The folder is sent with a trailing slash, but the reply carries c without it. The duplicate
  // datos.csv is answered twice, in the order requested.
  auto r =
      llamar("zv_proyecto_leer", {{"carpeta", c + "/"},
                                  {"nombres",
                                   {"datos.csv", "vacio.txt", "latin1.txt", "bom.md",
                                    ".zavel-manifiesto.json", "falta.R", "sub.csv", "datos.csv"}}});
  ASSERT_TRUE(r.ok) << r.texto();
  // "bytes" is the size on disk. The lone byte 0xF1 is not valid UTF-8 and comes back as U+FFFD.
  // The BOM is kept as U+FEFF, and its 3 bytes plus "hola" make 7.
  const std::string esperado =
      R"({"archivos":[)"
      R"({"bytes":4,"contenido":"a,b\n","existe":true,"modificado":null,"nombre":"datos.csv"},)"
      R"({"bytes":0,"contenido":"","existe":true,"modificado":0,"nombre":"vacio.txt"},)"
      R"({"bytes":1,"contenido":"\uFFFD","existe":true,"modificado":1577836801000,"nombre":"latin1.txt"},)"
      R"({"bytes":7,"contenido":"\uFEFFhola","existe":true,"modificado":1577836801999,"nombre":"bom.md"},)"
      R"({"bytes":2,"contenido":"{}","existe":true,"modificado":1577836800000,)"
      R"("nombre":".zavel-manifiesto.json"},)"
      R"({"existe":false,"nombre":"falta.R"},)"
      R"({"existe":false,"nombre":"sub.csv"},)"
      R"({"bytes":4,"contenido":"a,b\n","existe":true,"modificado":null,"nombre":"datos.csv"}],)"
      R"("carpeta":")" +
      c + R"("})";
  // The parsed comparison checks the values; the text comparison after it also checks key order
  // and escaping.
  EXPECT_EQ(json::parse(r.json), json::parse(esperado));
  // nlohmann writes U+FFFD and U+FEFF as raw UTF-8; compare the text too for key order.
  EXPECT_EQ(r.json, json::parse(esperado).dump());
}

TEST_F(Proyecto, LeerEnElTopeYUnByteMas) {
  auto c = carpeta_concedida();
  // Exactly kTope bytes must be read, and one byte more must not.
  escribir(c + "/justo.txt", std::string(kTope, 'x'));
  escribir(c + "/grande.txt", std::string(kTope + 1, 'x'));
  auto r = llamar("zv_proyecto_leer", {{"carpeta", c}, {"nombres", {"justo.txt", "grande.txt"}}});
  ASSERT_TRUE(r.ok) << r.texto();
  // Parsing 64 MiB back is slow in debug builds: look at the text around the content instead.
  const std::string cabeza = R"({"archivos":[{"bytes":67108864,"contenido":")";
  ASSERT_EQ(r.json.compare(0, cabeza.size(), cabeza), 0);
  // The first character that is not 'x' must sit exactly kTope bytes after the head, so the whole
  // content came back without loss.
  ASSERT_EQ(r.json.find_first_not_of('x', cabeza.size()), cabeza.size() + kTope);
  const std::string cola = R"(","existe":true,"modificado":)";
  EXPECT_EQ(r.json.substr(cabeza.size() + kTope, cola.size()), cola);
  // A file over the limit comes back with null content and demasiadoGrande set, and with no
  // "modificado" key.
  EXPECT_NE(r.json.find(R"({"bytes":67108865,"contenido":null,"demasiadoGrande":true,)"
                        R"("existe":true,"nombre":"grande.txt"}],)"),
            std::string::npos);
}

TEST_F(Proyecto, LeerFallos) {
  auto c = carpeta_concedida();
  escribir(c + "/datos.csv", "x");
  // 24 names is the largest list a request may carry; 25 is one too many.
  const json veinticuatro = std::vector<std::string>(24, "datos.csv");
  const json veinticinco = std::vector<std::string>(25, "datos.csv");
  struct Caso {
    json args;
    bool ok;
    std::string texto;
  };
  // The unauthorised folder with 25 names gets the authorisation error, so the folder is checked
  // before the count. One bad name fails the whole request even with a valid one before it. A
  // string where a list belongs fails while the arguments are decoded.
  const std::vector<Caso> casos = {
      {{{"carpeta", c}, {"nombres", json::array()}},
       true,
       R"({"archivos":[],"carpeta":")" + c + R"("})"},
      {{{"carpeta", c}, {"nombres", veinticuatro}}, true, ""},
      {{{"carpeta", c}, {"nombres", veinticinco}},
       false,
       "Un proyecto de Zavel son como mucho 24 archivos."},
      {{{"carpeta", ruta("otra")}, {"nombres", veinticinco}}, false, kNoAutorizada},
      {{{"carpeta", c}, {"nombres", {"datos.csv", "sub/datos.csv", "a..csv"}}},
       false,
       "«sub/datos.csv» no es un nombre de archivo que Zavel lea en un proyecto. La lista es "
       "cerrada."},
      {{{"carpeta", c}, {"nombres", "datos.csv"}},
       false,
       "invalid args `nombres` for command `zv_proyecto_leer`: invalid type: string "
       "\"datos.csv\", expected a sequence"},
  };
  for (const auto& caso : casos) {
    auto r = llamar("zv_proyecto_leer", caso.args);
    // The arguments are cut to 200 characters in the message so that the 25-name cases stay
    // readable.
    EXPECT_EQ(r.ok, caso.ok) << caso.args.dump().substr(0, 200);
    if (!caso.ok) {
      EXPECT_EQ(r.texto(), caso.texto);
    } else if (!caso.texto.empty()) {
      // An empty texto in an ok case means only the number of entries is checked, as in the
      // 24-name case.
      EXPECT_EQ(r.json, caso.texto);
    } else {
      EXPECT_EQ(json::parse(r.json)["archivos"].size(), 24u);
    }
  }
}

// A folder granted and then deleted must be refused, not treated as empty or missing.
TEST_F(Proyecto, CarpetaBorradaTrasConcederlaSeRechaza) {
  // The request no longer canonicalises, and a path as received never equals a canonical one.
  auto c = carpeta_concedida();
  // fs::remove works here because the folder is still empty.
  fs::remove(c);
  auto r = llamar("zv_proyecto_leer", {{"carpeta", c}, {"nombres", {"plan.zavel"}}});
  EXPECT_EQ(r.texto(), kNoAutorizada);
  r = llamar("zv_proyecto_escribir", {{"carpeta", c}, {"archivos", json::array()}});
  EXPECT_EQ(r.texto(), kNoAutorizada);
}

TEST_F(Proyecto, EscribirYLeerDeVuelta) {
  auto c = carpeta_concedida();
  // The old file is longer than the new content, so the write must truncate it and not overwrite
  // only its start.
  escribir(c + "/plan.zavel", std::string(1000, 'v'));  // longer: its tail must go
  escribir(c + "/ajeno.txt", "no tocar");
  // The write goes through a link to the granted folder, and the reply names the canonical folder
  // c.
  fs::create_directory_symlink(c, ruta("enlace"));
  // The third record is a two-element array that the decoder takes as name and content. datos.csv
  // is listed twice, and the later write wins. "ñ" is 2 bytes in UTF-8.
  const json lista = {archivo("plan.zavel", "nuevo\r\n"), archivo("datos.csv", ""),
                      json::array({"README.md", "ñ"}), archivo("datos.csv", "segundo")};
  auto r = llamar("zv_proyecto_escribir", {{"carpeta", ruta("enlace")}, {"archivos", lista}});
  ASSERT_TRUE(r.ok) << r.texto();
  EXPECT_EQ(r.json, R"({"carpeta":")" + c +
                        R"(","escritos":[{"bytes":7,"nombre":"plan.zavel"},)"
                        R"({"bytes":0,"nombre":"datos.csv"},{"bytes":2,"nombre":"README.md"},)"
                        R"({"bytes":7,"nombre":"datos.csv"}]})");
  EXPECT_EQ(leer(c + "/plan.zavel"), "nuevo\r\n");
  EXPECT_EQ(leer(c + "/datos.csv"), "segundo");
  EXPECT_EQ(leer(c + "/README.md"), "ñ");
  EXPECT_EQ(leer(c + "/ajeno.txt"), "no tocar");
  // Only the folder stays granted; writing files adds no entries.
  EXPECT_EQ(autorizadas->tamano(), 1u);  // written files are not granted

  auto l = llamar("zv_proyecto_leer", {{"carpeta", c}, {"nombres", {"plan.zavel", "README.md"}}});
  ASSERT_TRUE(l.ok);
  auto v = json::parse(l.json);
  EXPECT_EQ(v["archivos"][0]["contenido"], "nuevo\r\n");
  EXPECT_EQ(v["archivos"][1]["contenido"], "ñ");
}

TEST_F(Proyecto, EscribirValidaTodaLaListaAntesDeTocarElDisco) {
  auto c = carpeta_concedida();
  escribir(ruta("datos.csv"), "x");
  // A granted file used as the folder gets "Esa carpeta ya no existe.", not the authorisation
  // error.
  zavel::archivos::autorizar(*autorizadas, ruta("datos.csv"));
  const std::string grande(kTope + 1, 'x');
  // kTope / 2 copies of the two-byte "ñ" make exactly kTope bytes; one more "ñ" or "x" goes over
  // the limit.
  const std::string enie_justo = [] {
    std::string s;
    s.reserve(kTope);
    for (std::size_t i = 0; i < kTope / 2; ++i) s += "ñ";
    return s;
  }();
  const json bien = archivo("a.txt", "a");
  const json veinticinco = std::vector<json>(25, bien);
  struct Caso {
    std::string carpeta;
    json archivos;
    std::string error;
  };
  // The cases show the order of checks: authorisation before count, and count before each file.
  // Entries are checked in list order, so the large b.txt is reported before the bad name x.png.
  // Within one entry the name comes before the size.
  const std::vector<Caso> casos = {
      {ruta("otra"), veinticinco, kNoAutorizada},
      {ruta("datos.csv"), json::array(), "Esa carpeta ya no existe."},
      {c, veinticinco, "Un proyecto de Zavel son como mucho 24 archivos."},
      {c,
       {bien, archivo("b.txt", grande), bien, bien, archivo("x.png", "")},
       "«b.txt» es demasiado grande."},
      {c,
       {bien, archivo("x.png", grande)},
       "«x.png» no es un nombre de archivo que Zavel escriba en un proyecto. La lista es cerrada."},
      {c, {bien, archivo("b.txt", enie_justo + "ñ")}, "«b.txt» es demasiado grande."},
      {c, {bien, archivo("b.txt", enie_justo + "x")}, "«b.txt» es demasiado grande."},
      {c,
       {bien, {{"nombre", "b.txt"}}},
       "invalid args `archivos` for command `zv_proyecto_escribir`: missing field `contenido`"},
      {c,
       {bien, {"b.txt"}},
       "invalid args `archivos` for command `zv_proyecto_escribir`: invalid length 1, expected "
       "struct ArchivoDeProyecto with 2 elements"},
      {c,
       {bien, {{"nombre", "b.txt"}, {"contenido", 3}}},
       "invalid args `archivos` for command `zv_proyecto_escribir`: invalid type: integer `3`, "
       "expected a string"},
      // The record's first key decides: its wrong value, not the missing name.
      {c,
       {bien, {{"contenido", 5}}},
       "invalid args `archivos` for command `zv_proyecto_escribir`: invalid type: integer `5`, "
       "expected a string"},
  };
  for (const auto& caso : casos) {
    auto r =
        llamar("zv_proyecto_escribir", {{"carpeta", caso.carpeta}, {"archivos", caso.archivos}});
    // Every case must fail, including those whose first records are valid.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto(), caso.error);
  }
  // None of the failed calls left a file, so the whole list is checked before anything is written.
  EXPECT_TRUE(fs::is_empty(c));

  // At the cap exactly, in UTF-8 bytes: written.
  auto r = llamar("zv_proyecto_escribir",
                  {{"carpeta", c}, {"archivos", {archivo("justo.txt", enie_justo)}}});
  ASSERT_TRUE(r.ok) << r.texto();
  // The file holds kTope bytes, so the limit counts UTF-8 bytes and not characters.
  EXPECT_EQ(fs::file_size(c + "/justo.txt"), kTope);
  const json veinticuatro = std::vector<json>(24, bien);
  // A list of 24 records, all with the same name, is accepted.
  EXPECT_TRUE(llamar("zv_proyecto_escribir", {{"carpeta", c}, {"archivos", veinticuatro}}).ok);
}

TEST_F(Proyecto, UnFalloEnElTerceroDejaLosDosPrimerosYNoTocaLosDemas) {
  auto c = carpeta_concedida();
  escribir(c + "/d.txt", "viejo d");
  // A directory under the third name makes that write fail after the first two have been done.
  fs::create_directory(c + "/c.txt");  // cannot be opened for writing
  const json lista = {archivo("a.txt", "nuevo a"), archivo("b.txt", "nuevo b"),
                      archivo("c.txt", "nuevo c"), archivo("d.txt", "nuevo d"),
                      archivo("e.txt", "nuevo e")};
  auto r = llamar("zv_proyecto_escribir", {{"carpeta", c}, {"archivos", lista}});
  EXPECT_FALSE(r.ok);
  // The error names the file and carries the system's own message and code.
  EXPECT_EQ(r.texto(), "no se pudo escribir «c.txt»: Is a directory (os error 21)");
  EXPECT_EQ(leer(c + "/a.txt"), "nuevo a");
  EXPECT_EQ(leer(c + "/b.txt"), "nuevo b");
  // d.txt keeps its old content and e.txt is never created: writing stops at the first failure,
  // and the writes already done stay.
  EXPECT_EQ(leer(c + "/d.txt"), "viejo d");
  EXPECT_FALSE(fs::exists(c + "/e.txt"));
}

}  // namespace
}  // namespace prueba
