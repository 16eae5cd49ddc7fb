/*
 * Checks the permission catalogue, the set granted to the main window, and the admission check
 * that uses that set. The helpers rebuild the expected operation keys from the catalogue's default
 * sets independently, in the form `plugin:<module>|<command>`, and `kConcedidasPorModulo` pins how
 * many each module contributes. The granted set comes from `conjunto_de_permisos` applied to the
 * catalogue and the main window's list. `admitir_operacion` then decides each call from its key
 * and its caller: the window label, a second label, and whether the content is the app's own.
 */
#include "marco/permisos.hpp"

#include <gtest/gtest.h>

#include <set>

#include "configuracion/permisos_de_la_ventana.hpp"

using namespace zavel::configuracion;

namespace {

// How many commands of each module the window is granted; which ones, the catalogue says.
const std::map<std::string, std::size_t> kConcedidasPorModulo = {
    {"app", 8},     {"dialog", 3},    {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
    {"process", 2}, {"resources", 1}, {"tray", 12}, {"updater", 4}, {"webview", 4}, {"window", 28},
};

// The module of a catalogue entry, as operation keys name it.
std::string modulo_de(const std::string& clave) {
  // "core:window" becomes "window", while "dialog" stays as it is.
  return clave.starts_with("core:") ? clave.substr(5) : clave;
}

// The operation keys the default set of every module entry allows, read from the catalogue.
std::set<std::string> claves_de_los_conjuntos_por_defecto(const marco::CatalogoDePermisos& cat) {
  std::set<std::string> claves;
  for (const auto& [clave, entrada] : cat) {
    // "core" is skipped because its default set names other entries' default sets, not commands.
    if (clave == "core") continue;
    // Dereferences the default set; `ConjuntosPorDefecto` separately requires every entry to have
    // one.
    for (const auto& id : entrada.por_defecto->permisos) {
      for (const auto& p : entrada.permisos) {
        // Each default id is resolved to the permission with that identifier, and its `permite`
        // commands become keys. For example, dialog's "allow-message" gives
        // "plugin:dialog|message". Because the result is a set, repeated keys collapse.
        if (p.identificador != id) continue;
        for (const auto& orden : p.permite)
          claves.insert("plugin:" + modulo_de(clave) + "|" + orden);
      }
    }
  }
  return claves;
}

std::string con_guiones(std::string s) {
  // Permission identifiers use hyphens where command names use underscores. For example,
  // "set_title" becomes "set-title".
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

marco::ConjuntoDePermisos conjunto() {
  return conjunto_de_permisos(catalogo_de_permisos(), permisos_de_la_ventana_principal());
}

}  // namespace

TEST(ConjuntoDePermisos, LasCientoUnaClavesExactas) {
  // The "core" group and the plugins' default sets, resolved through the catalogue.
  const std::set<std::string> esperadas =
      claves_de_los_conjuntos_por_defecto(catalogo_de_permisos());
  std::map<std::string, std::size_t> por_modulo;
  for (const auto& clave : esperadas) {
    // Position 7 skips "plugin:", and the module runs up to '|'. For example,
    // "plugin:window|title" yields "window".
    ++por_modulo[clave.substr(7, clave.find('|') - 7)];
  }
  EXPECT_EQ(por_modulo, kConcedidasPorModulo);
  // 101 is the sum of the per-module counts: 8+3+4+5+22+8+2+1+12+4+4+28.
  ASSERT_EQ(esperadas.size(), 101u);
  const auto c = conjunto();
  std::set<std::string> claves;
  for (const auto& [clave, concesiones] : c.permitidas) {
    claves.insert(clave);
    // Every granted key has exactly one grant. It is local, limited to window "main", has no
    // webviews and has no scope.
    ASSERT_EQ(concesiones.size(), 1u) << clave;
    const auto& g = concesiones[0];
    EXPECT_TRUE(g.local) << clave;
    EXPECT_EQ(g.ventanas, std::vector<std::string>{"main"}) << clave;
    EXPECT_TRUE(g.webviews.empty()) << clave;
    EXPECT_FALSE(g.alcance.has_value()) << clave;
  }
  EXPECT_EQ(claves, esperadas);
  EXPECT_TRUE(c.denegadas.empty());
  EXPECT_TRUE(c.alcances.empty());
  EXPECT_TRUE(c.alcances_globales.empty());
  // App command checking is off, which matches unprefixed names being admitted below.
  EXPECT_FALSE(c.verificar_ordenes_de_la_app);
}

TEST(CatalogoDePermisos, EntradasYTrescientosCuarentaYOchoPermisos) {
  const auto cat = catalogo_de_permisos();
  std::set<std::string> claves;
  for (const auto& [k, _] : cat) claves.insert(k);
  EXPECT_EQ(claves,
            (std::set<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                   "core:path", "core:resources", "core:tray", "core:webview",
                                   "core:window", "dialog", "process", "updater"}));
  std::size_t total = 0;
  for (const auto& [clave, entrada] : cat) {
    total += entrada.permisos.size();
    for (const auto& p : entrada.permisos) {
      // One command each, allowed or denied, named after it (dialog's aliases aside).
      const bool permite = p.identificador.starts_with("allow-");
      // Each permission names exactly one command, either allowed or denied.
      ASSERT_EQ(p.permite.size() + p.niega.size(), 1u) << p.identificador;
      const auto& orden = permite ? p.permite.at(0) : p.niega.at(0);
      const auto nombre = p.identificador.substr(permite ? 6 : 5);
      // dialog's "ask" and "confirm" permissions both act on the "message" command.
      if (clave == "dialog" && (nombre == "ask" || nombre == "confirm")) {
        EXPECT_EQ(orden, "message");
      } else {
        EXPECT_EQ(nombre, con_guiones(orden));
      }
    }
  }
  EXPECT_EQ(total, 348u);
  EXPECT_TRUE(cat.at("core").permisos.empty());
}

TEST(CatalogoDePermisos, ConjuntosPorDefecto) {
  const auto cat = catalogo_de_permisos();
  for (const auto& [clave, entrada] : cat) {
    ASSERT_TRUE(entrada.por_defecto.has_value()) << clave;
    EXPECT_EQ(entrada.por_defecto->identificador, "default");
    EXPECT_EQ(entrada.por_defecto->descripcion, "");
  }
  // core's default lists the core modules' defaults in this order, not commands.
  EXPECT_EQ(cat.at("core").por_defecto->permisos,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(cat.at("dialog").por_defecto->permisos,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(cat.at("process").por_defecto->permisos,
            (std::vector<std::string>{"allow-exit", "allow-restart"}));
  EXPECT_EQ(cat.at("updater").por_defecto->permisos,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  // Every module's default set allows, once each, as many commands as the window is granted.
  for (const auto& [clave, entrada] : cat) {
    if (clave == "core") continue;
    const auto& lista = entrada.por_defecto->permisos;
    std::set<std::string> distintos(lista.begin(), lista.end());
    // No module lists the same permission twice in its default set.
    EXPECT_EQ(distintos.size(), lista.size()) << clave;
    // Each default set's size equals the module's granted count, and that count matches the
    // resolved keys checked above.
    EXPECT_EQ(lista.size(), kConcedidasPorModulo.at(modulo_de(clave))) << clave;
    for (const auto& id : lista) EXPECT_TRUE(id.starts_with("allow-")) << clave << " " << id;
  }
}

TEST(CatalogoDePermisos, LosComandosNoConcedidosTienenSusDosPermisos) {
  const auto cat = catalogo_de_permisos();
  auto tiene = [&](const std::string& clave, const std::string& id) {
    const auto& ps = cat.at(clave).permisos;
    return std::any_of(ps.begin(), ps.end(), [&](const auto& p) { return p.identificador == id; });
  };
  // Every command has one allow and one deny permission, so each count is twice the granted
  // commands plus the others. For core:app that is 2 × (8 + 7) = 30.
  EXPECT_EQ(cat.at("core:app").permisos.size(), 2u * (8 + 7));
  EXPECT_EQ(cat.at("core:webview").permisos.size(), 2u * (4 + 14));
  EXPECT_EQ(cat.at("core:window").permisos.size(), 2u * (28 + 50));
  EXPECT_EQ(cat.at("dialog").permisos.size(), 2u * (3 + 2));
  for (auto id : {"allow-set-title", "deny-set-title", "allow-close", "allow-unminimize"}) {
    EXPECT_TRUE(tiene("core:window", id)) << id;
  }
  EXPECT_TRUE(tiene("core:app", "allow-set-app-theme"));
  EXPECT_TRUE(tiene("core:webview", "deny-create-webview-window"));
  EXPECT_TRUE(tiene("core:menu", "allow-set-as-app-menu"));
  for (auto id : {"allow-ask", "allow-confirm", "deny-ask", "deny-confirm"}) {
    EXPECT_TRUE(tiene("dialog", id)) << id;
  }
}

TEST(ConjuntoDePermisos, UnIdentificadorDesconocidoEsUnFallo) {
  const auto cat = catalogo_de_permisos();
  // Both an unknown module and an unknown permission in a known module throw `std::logic_error`.
  EXPECT_THROW(conjunto_de_permisos(cat, {"shell:default"}), std::logic_error);
  EXPECT_THROW(conjunto_de_permisos(cat, {"core:window:allow-nada"}), std::logic_error);
}

TEST(ConjuntoDePermisos, ConcesionesDeUnPermisoSuelto) {
  // A single loose permission is resolved through the catalogue. "allow-ask" grants only the
  // "message" command.
  const auto c = conjunto_de_permisos(catalogo_de_permisos(), {"dialog:allow-ask"});
  ASSERT_EQ(c.permitidas.size(), 1u);
  EXPECT_TRUE(c.permitidas.contains("plugin:dialog|message"));
}

// The admitted and refused calls of the page in `main`.
TEST(AdmisionDeOperaciones, CasosDelLaVentanaPrincipal) {
  const auto c = conjunto();
  // The caller is in window "main", its second label is "main", and its content is the app's own.
  const marco::Llamante main{"main", "main", true};
  // A key is admitted only if it is in the granted set exactly. Case changes, a trailing space or
  // a missing "|command" are refused. `internal_toggle_maximize` is admitted while `maximize` is
  // not, because only the former is in the window's default set. Names without "plugin:" are
  // admitted without lookup, including "core:window|title".
  const struct {
    std::string clave;
    bool admitida;
  } casos[] = {
      {"plugin:window|title", true},
      {"plugin:window|set_title", false},
      {"plugin:window|set_size", false},
      {"plugin:window|close", false},
      {"plugin:window|minimize", false},
      {"plugin:window|maximize", false},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:dialog|message", true},
      {"plugin:dialog|ask", false},
      {"plugin:dialog|confirm", false},
      {"plugin:process|exit", true},
      {"plugin:process|restart", true},
      {"plugin:updater|check", true},
      {"plugin:updater|download", true},
      {"plugin:updater|install", true},
      {"plugin:updater|download_and_install", true},
      {"plugin:webview|internal_toggle_devtools", true},
      {"plugin:webview|create_webview_window", false},
      {"plugin:webview|print", false},
      {"plugin:app|version", true},
      {"plugin:app|framework_version", true},
      {"plugin:app|default_window_icon", false},
      {"plugin:app|set_app_theme", false},
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:shell|open", false},
      {"plugin:fs|read_file", false},
      {"plugin:window|no_such_command", false},
      {"plugin:Window|title", false},
      {"plugin:window|title ", false},
      {"plugin:window", false},
      // Names without the prefix are the application's own commands: not looked up, so the
      // dispatcher answers them (unknown ones with its not-found error).
      {"zv_info", true},
      {"zv_no_existe", true},
      {"core:window|title", true},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(marco::admitir_operacion(c, caso.clave, main), caso.admitida) << caso.clave;
  }
}

TEST(AdmisionDeOperaciones, OtraVentanaUOtroOrigenSeRechazan) {
  const auto c = conjunto();
  const struct {
    marco::Llamante llamante;
    std::string clave;
  } casos[] = {
      {{"otra", "main", true}, "plugin:window|title"},
      {{"main2", "main", true}, "plugin:event|listen"},
      {{"Main", "Main", true}, "plugin:app|version"},
      {{"", "", true}, "plugin:app|version"},
      {{"main", "main", false}, "plugin:window|title"},
      {{"main", "main", false}, "plugin:event|listen"},
      {{"main", "main", false}, "zv_info"},
      {{"main", "main", false}, "zv_abrir"},
  };
  for (const auto& caso : casos) {
    EXPECT_FALSE(marco::admitir_operacion(c, caso.clave, caso.llamante))
        << caso.clave << " from " << caso.llamante.ventana
        << " propio=" << caso.llamante.contenido_propio;
  }
}

TEST(AdmisionDeOperaciones, ElRechazoNombraLaOperacion) {
  // The refusal text contains the operation key verbatim.
  const auto texto = marco::texto_operacion_no_permitida("plugin:window|set_title");
  EXPECT_NE(texto.find("plugin:window|set_title"), std::string::npos);
}
