/*
 * Tests for the set of granted paths: how path keys compare, and how a path is matched either by
 * its canonical form or, when it cannot be canonicalised, by its text as received. They also cover
 * how the set empties itself once full, how a fault under its lock shuts it down, and that among
 * window events only a drop grants. Each test starts from a fresh Autorizadas or Shell and goes
 * through autorizar, then verificar_autorizada. A temporary folder supplies real files and links,
 * so that canonicalisation has something to resolve.
 */
#include "archivos/autorizadas.hpp"

#include <unistd.h>

#include <filesystem>

#include "asignacion_que_falla.hpp"
#include "ayudas.hpp"
#include "plataforma/rutas.hpp"

namespace {

using prueba::CarpetaTemporal;
using prueba::kNoAutorizada;
using zavel::archivos::Autorizadas;
using zavel::archivos::autorizar;
using zavel::archivos::verificar_autorizada;
namespace fs = std::filesystem;

// The check's answer as one text: the path, or the refusal.
std::string verificar(Autorizadas& a, const std::string& ruta) {
  // One string for either outcome: the stored path on success, the refusal text otherwise. Each
  // case can then be a single comparison against a path or kNoAutorizada.
  auto r = verificar_autorizada(a, ruta);
  return r ? *r : r.error();
}

// Keys drop repeated and trailing separators only; ".", letter case, a trailing space, a leading
// slash and bytes that are not UTF-8 all stay significant. For example "//a///b//" keys like
// "/a/b", while "/a/./b" does not.
TEST(ClaveDeRuta, RepeatedAndTrailingSeparatorsDoNotCountComponentsCompareExactly) {
  struct Caso {
    std::string a, b;
    bool iguales;
  };
  const std::vector<Caso> casos = {
      {"/a/b", "/a//b", true},        {"/a/b", "/a/b/", true},
      {"/a/b", "//a///b//", true},    {"/", "//", true},
      {"a/b", "a//b/", true},         {"/a/b", "a/b", false},
      {"/a/b", "/a/B", false},        {"/a/./b", "/a/b", false},
      {"/a/b", "/a/b/c", false},      {"/ab", "/a/b", false},
      {"/a/b ", "/a/b", false},       {"", "/", false},
      {"/a/\xff", "/a//\xff/", true},
  };
  using plataforma::FormaDeRuta;
  for (const auto& c : casos) {
    // Each pair is compared within one form; the check after the loop shows that the form itself
    // is part of the key.
    for (auto forma : {FormaDeRuta::canonica, FormaDeRuta::recibida}) {
      EXPECT_EQ(plataforma::clave_de_ruta(c.a, forma) == plataforma::clave_de_ruta(c.b, forma),
                c.iguales)
          << "«" << c.a << "» vs «" << c.b << "»";
    }
  }
  // A canonical form and the same text as received never meet.
  EXPECT_NE(plataforma::clave_de_ruta("/a/b", FormaDeRuta::canonica),
            plataforma::clave_de_ruta("/a/b", FormaDeRuta::recibida));
}

// Trailing separators and "." are dropped before taking the last name. Root, empty, "." and a path
// ending in ".." give no name, and value_or turns that into "". A leading dot still counts as a
// name.
TEST(ComponenteFinal, NameOrNothing) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"/a/b.csv", "b.csv"},
      {"/a/b.csv/", "b.csv"},
      {"/a/b.csv/.", "b.csv"},
      {"b.csv", "b.csv"},
      {"/", ""},
      {"/a/..", ""},
      {"", ""},
      {".", ""},
      {"/a/.csv", ".csv"},
  };
  for (const auto& [ruta, nombre] : casos) {
    EXPECT_EQ(plataforma::componente_final(ruta).value_or(""), nombre) << ruta;
  }
}

// The file and the subfolder are granted, but the link to the file is not; the link may only reach
// the file through canonicalisation.
struct Formas : ::testing::Test {
  Formas() {
    archivo = carpeta.archivo("datos.csv", "a\n1\n");
    fs::create_directory(carpeta / "sub");
    fs::create_symlink(archivo, carpeta / "enlace.csv");
    // Two grants, which is why the tests below expect tamano() to be 2.
    autorizar(a, archivo);
    autorizar(a, carpeta / "sub");
  }
  CarpetaTemporal carpeta;
  Autorizadas a;
  std::string archivo;
};

TEST_F(Formas, OtherFormsOfAGrantedPathAreAnsweredInCanonicalForm) {
  const std::string c = carpeta.ruta();
  const std::string sub = c + "/sub";
  const std::vector<std::pair<std::string, std::string>> casos = {
      {archivo, archivo},
      {c + "/./datos.csv", archivo},
      {c + "//datos.csv", archivo},
      {"/" + c + "/datos.csv", archivo},
      {c + "/enlace.csv", archivo},
      {c + "/sub/../datos.csv", archivo},
      {sub, sub},
      {sub + "/", sub},
      {sub + "//.", sub},
      {c + "/enlace.csv/../sub", kNoAutorizada},  // a link to a file is no folder
      // A file is no folder: this form does not canonicalise, and a text as received never
      // equals a canonical form.
      {archivo + "/", kNoAutorizada},
      {carpeta / "sub/x.csv", kNoAutorizada},  // inside a granted folder
      {c, kNoAutorizada},                      // the folder above a granted file
      {carpeta / "DATOS.csv", kNoAutorizada},  // letter case counts
      {carpeta / "otro.csv", kNoAutorizada},
      {"", kNoAutorizada},
      {"datos.csv", kNoAutorizada},  // relative to the shell's folder, not the file's
  };
  // Each request must answer with the stored canonical path or be refused. Links, "." and ".." are
  // resolved first, and matching is never by prefix or containment.
  for (const auto& [pedida, esperada] : casos) EXPECT_EQ(verificar(a, pedida), esperada) << pedida;
  // Still 2 after all the checks: checking never adds to the set.
  EXPECT_EQ(a.tamano(), 2u);
}

// The current folder is restored before the expectation runs, so a failure does not leave the
// process inside the temporary folder.
TEST_F(Formas, ARelativeFormResolvesAgainstTheCurrentFolder) {
  const auto antes = fs::current_path();
  fs::current_path(carpeta.ruta());
  const auto r = verificar(a, "./datos.csv");
  fs::current_path(antes);
  EXPECT_EQ(r, archivo);
}

// All three texts canonicalise to the one stored file, so none of them adds an entry.
TEST_F(Formas, GrantingAnotherFormOfAStoredPathAddsNothing) {
  for (const auto& otra : {archivo, carpeta / "enlace.csv", carpeta.ruta() + "//./datos.csv"}) {
    autorizar(a, otra);
  }
  EXPECT_EQ(a.tamano(), 2u);
}

// A deleted file no longer canonicalises. Its received-form key never equals the stored canonical
// key, and the link now dangles too.
TEST_F(Formas, DeletedSinceIsRefused) {
  fs::remove(archivo);
  EXPECT_EQ(verificar(a, archivo), kNoAutorizada);
  EXPECT_EQ(verificar(a, carpeta / "enlace.csv"), kNoAutorizada);
}

// The grant cannot be canonicalised, so it is stored under its received-form key. A request
// matches when it differs only in repeated or trailing separators, and the answer is the request's
// own text. "." or a missing leading slash do not match.
TEST(Autorizadas, APathThatFailedCanonicalisationMatchesOnlyAsReceived) {
  Autorizadas a;
  autorizar(a, "/no/existe//x.csv/");
  EXPECT_EQ(verificar(a, "/no/existe/x.csv"), "/no/existe/x.csv");
  EXPECT_EQ(verificar(a, "/no//existe/x.csv//"), "/no//existe/x.csv//");
  EXPECT_EQ(verificar(a, "/no/existe/./x.csv"), kNoAutorizada);
  EXPECT_EQ(verificar(a, "no/existe/x.csv"), kNoAutorizada);
}

// Granted while missing, the path was stored as received. Once the file exists, the request
// canonicalises and its canonical key cannot meet the stored one.
TEST(Autorizadas, APathGrantedBeforeItExistedIsRefusedOnceItCanonicalises) {
  CarpetaTemporal carpeta;
  Autorizadas a;
  const auto tarde = carpeta / "tarde.csv";
  autorizar(a, tarde);
  EXPECT_EQ(verificar(a, tarde), tarde);
  carpeta.archivo("tarde.csv", "x");
  EXPECT_EQ(verificar(a, tarde), kNoAutorizada);
}

// A grant of "" is accepted, but the check refuses "" whatever the set holds.
TEST(Autorizadas, TheEmptyPathIsRefusedEvenWhenGranted) {
  Autorizadas a;
  autorizar(a, "");
  EXPECT_EQ(verificar(a, ""), kNoAutorizada);
}

// The cap is 512 entries. The 513th call clears the set before inserting, so only the newest path
// survives, even when it was already stored.
TEST(Autorizadas, The513thGrantEmptiesTheSet) {
  Autorizadas a;
  for (int i = 0; i < 512; ++i) autorizar(a, "/x/" + std::to_string(i));
  EXPECT_EQ(a.tamano(), 512u);
  EXPECT_EQ(verificar(a, "/x/0"), "/x/0");
  EXPECT_EQ(verificar(a, "/x/511"), "/x/511");
  // Even a path already stored is forgotten first.
  autorizar(a, "/x/511");
  EXPECT_EQ(a.tamano(), 1u);
  EXPECT_EQ(verificar(a, "/x/511"), "/x/511");
  EXPECT_EQ(verificar(a, "/x/0"), kNoAutorizada);
}

// After the fault, tamano() still counts the one stored entry. Every check is refused anyway,
// including the path granted before the fault.
TEST(Autorizadas, ABrokenLockRefusesEveryCheckAndIgnoresEveryGrant) {
  Autorizadas a;
  autorizar(a, "/x/1");
  // A fault while the grant holds the lock breaks it: that grant is lost, and so is every later
  // one.
  prueba::fallar_la_proxima_asignacion();
  // The allocation inside this grant throws; the test expects the exception not to escape
  // autorizar.
  autorizar(a, "/x/2");
  // A repeat after the fault is ignored as well, so the size stays 1.
  autorizar(a, "/x/2");
  EXPECT_EQ(a.tamano(), 1u);
  EXPECT_EQ(verificar(a, "/x/1"), kNoAutorizada);
  EXPECT_EQ(verificar(a, "/x/2"), kNoAutorizada);
}

// Drag enter, over, leave and other events carry the file but grant nothing. A drop grants its
// paths in list order.
TEST(Soltar, OnlyTheDropGrantsAndItGrantsInOrder) {
  prueba::Shell shell;
  CarpetaTemporal carpeta;
  const auto f = carpeta.archivo("f.bin", "xyz");
  using T = marco::EventoDeVentana::Tipo;
  for (auto tipo : {T::arrastre_entra, T::arrastre_encima, T::arrastre_sale, T::otro}) {
    shell.app->evento_de_ventana({tipo, {f}, 10, 10});
  }
  EXPECT_EQ(shell.autorizadas->tamano(), 0u);

  std::vector<std::string> rutas;
  // 600 paths in all. Indices 0 to 511 fill the set, and index 512 is the 513th grant, which
  // clears it. Indices 512 to 598 (87 paths) plus f remain: 88 entries.
  for (int i = 0; i < 599; ++i) rutas.push_back("/soltado/" + std::to_string(i));
  rutas.push_back(f);
  shell.app->evento_de_ventana({T::arrastre_soltado, rutas, 10, 10});
  // The 513th grant emptied the set, which ends with the last 88 paths.
  EXPECT_EQ(shell.autorizadas->tamano(), 88u);
  EXPECT_EQ(verificar(*shell.autorizadas, "/soltado/511"), kNoAutorizada);
  EXPECT_EQ(verificar(*shell.autorizadas, "/soltado/512"), "/soltado/512");
  EXPECT_EQ(verificar(*shell.autorizadas, "/soltado/598"), "/soltado/598");

  // The page asks for a dropped file as soon as it learns of the drop.
  auto c = shell.llamar("zv_leer_bytes", {{"ruta", f}});
  EXPECT_TRUE(c.ok) << c.json;
  EXPECT_EQ(c.json, R"({"base64":"eHl6","bytes":3,"nombre":"f.bin"})");
}

}  // namespace
