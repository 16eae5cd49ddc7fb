/*
 * Tests admitir_operacion, which decides whether a caller may use an operation key under a
 * ConjuntoDePermisos of granted and denied Concesion lists. The caller is given by its window
 * label, its webview label and whether it runs the application's own content. local_para builds a
 * local grant from label patterns, and admite_ventana puts one pattern in a one-key set so the
 * glob table tests matching alone.
 */
#include "marco/permisos.hpp"

#include <gtest/gtest.h>

using namespace marco;

namespace {

// local marks the grant as covering own content; patron_remoto is left default-constructed.
Concesion local_para(std::vector<std::string> ventanas, std::vector<std::string> webviews = {}) {
  Concesion c;
  c.local = true;
  c.ventanas = std::move(ventanas);
  c.webviews = std::move(webviews);
  return c;
}

// The webview list is empty, so only the window pattern can admit the caller.
bool admite_ventana(const std::string& patron, std::string_view etiqueta) {
  ConjuntoDePermisos p;
  p.permitidas["plugin:m|o"] = {local_para({patron})};
  return admitir_operacion(p, "plugin:m|o", Llamante{etiqueta, "ninguna", true});
}

}  // namespace

// Patterns match the whole label, case-sensitively. * takes any run including none, ? exactly one
// character, [..] a set or range and [!..] its complement. A [ with no closing ] is literal. So
// m*n admits main but not mains, since nothing may follow the final n.
TEST(PatronesDeVentana, GlobSobreLaEtiquetaEntera) {
  const struct {
    std::string patron;
    std::string_view etiqueta;
    bool coincide;
  } casos[] = {
      {"main", "main", true},     {"main", "main2", false},
      {"main", "mai", false},     {"main", "Main", false},
      {"main", "", false},        {"*", "", true},
      {"*", "cualquiera", true},  {"ma*", "main", true},
      {"ma*", "ma", true},        {"*in", "main", true},
      {"*in", "mainx", false},    {"m*n", "main", true},
      {"m*n", "mains", false},    {"m?in", "main", true},
      {"m?in", "min", false},     {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},   {"[mn]ain", "nain", true},
      {"[mn]ain", "pain", false}, {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},    {"[!m]ain", "main", false},
      {"[!m]ain", "pain", true},  {"[main", "[main", true},
      {"**", "main", true},       {"ventana-*", "ventana-1", true},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(admite_ventana(c.patron, c.etiqueta), c.coincide)
        << "'" << c.patron << "' vs '" << c.etiqueta << "'";
  }
}

TEST(AdmitirOperacion, LaConcesionLocalSoloCubreElContenidoPropio) {
  ConjuntoDePermisos p;
  p.permitidas["plugin:window|title"] = {local_para({"main"})};
  // A local grant needs own content: the same window with the third field false is refused.
  EXPECT_TRUE(admitir_operacion(p, "plugin:window|title", {"main", "main", true}));
  EXPECT_FALSE(admitir_operacion(p, "plugin:window|title", {"main", "main", false}));
}

TEST(AdmitirOperacion, UnaConcesionRemotaNoCubreANadieSinDireccion) {
  ConjuntoDePermisos p;
  // With no address to test patron_remoto against, this remote grant admits no caller, whether or
  // not the content is the application's own.
  Concesion remota = local_para({"*"});
  remota.local = false;
  remota.patron_remoto = "https://*";
  p.permitidas["plugin:window|title"] = {remota};
  EXPECT_FALSE(admitir_operacion(p, "plugin:window|title", {"main", "main", false}));
  EXPECT_FALSE(admitir_operacion(p, "plugin:window|title", {"main", "main", true}));
}

TEST(AdmitirOperacion, LaEtiquetaDelWebviewTambienPuedeCubrir) {
  ConjuntoDePermisos p;
  p.permitidas["plugin:window|title"] = {local_para({}, {"vista-*"})};
  // Either label can satisfy a grant: here webview vista-1 matches while window otra does not.
  // With the labels swapped, neither matches.
  EXPECT_TRUE(admitir_operacion(p, "plugin:window|title", {"otra", "vista-1", true}));
  EXPECT_FALSE(admitir_operacion(p, "plugin:window|title", {"vista-1", "otra", true}));
}

TEST(AdmitirOperacion, UnaDenegacionQueCubrePuedeMasQueLaConcesion) {
  ConjuntoDePermisos p;
  p.permitidas["plugin:window|title"] = {local_para({"*"})};
  p.denegadas["plugin:window|title"] = {local_para({"secundaria"})};
  // A covering denial wins over a covering grant; a caller the denial does not cover keeps the
  // grant.
  EXPECT_TRUE(admitir_operacion(p, "plugin:window|title", {"main", "main", true}));
  EXPECT_FALSE(admitir_operacion(p, "plugin:window|title", {"secundaria", "x", true}));
}

TEST(AdmitirOperacion, OrdenesDeLaAplicacion) {
  ConjuntoDePermisos p;
  // Not looked up from the application's own content while the flag is off.
  EXPECT_TRUE(admitir_operacion(p, "zv_info", {"main", "main", true}));
  // From any other content they are looked up, and the set holds none.
  EXPECT_FALSE(admitir_operacion(p, "zv_info", {"main", "main", false}));
  // With the flag on, they are looked up from own content too.
  p.verificar_ordenes_de_la_app = true;
  // With the flag on, an empty set refuses zv_info even from own content, until a grant for it is
  // added.
  EXPECT_FALSE(admitir_operacion(p, "zv_info", {"main", "main", true}));
  p.permitidas["zv_info"] = {local_para({"main"})};
  EXPECT_TRUE(admitir_operacion(p, "zv_info", {"main", "main", true}));
}

TEST(AdmitirOperacion, ElTextoDelRechazoNombraLaClave) {
  EXPECT_EQ(texto_operacion_no_permitida("plugin:window|set_title"),
            "Command plugin:window|set_title not allowed by the permission set");
}
