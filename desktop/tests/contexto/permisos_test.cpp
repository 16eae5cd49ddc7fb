/*
 * Checks the main window's permission set, the catalogue it is built from, and the rule that
 * admits or refuses calls with it. kPermitidas is the expected grant table: tests expand it into
 * "plugin:<module>|<command>" keys and compare them with conjunto(), which resolves the main
 * window's permission identifiers through catalogo_de_permisos(). The catalogue tests count
 * entries and permissions and check that each permission names exactly one command. The admission
 * tests pass keys and callers to marco::admitir_operacion and compare the answer case by case.
 */
#include "marco/permisos.hpp"

#include <gtest/gtest.h>

#include <set>

#include "contexto/permisos_de_la_ventana.hpp"

using namespace zavel::contexto;

namespace {

// The granted commands, by module, as the permission set is specified.
const std::map<std::string, std::vector<std::string>> kPermitidas = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "framework_version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", {"exit", "restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

// Command names use underscores while permission identifiers use hyphens, so
// "download_and_install" becomes "download-and-install" to match "allow-download-and-install".
std::string con_guiones(std::string s) {
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

// Resolves the main window's identifiers against a fresh catalogue, giving the set exactly as that
// window gets it.
marco::ConjuntoDePermisos conjunto() {
  return conjunto_de_permisos(catalogo_de_permisos(), permisos_de_la_ventana_principal());
}

}  // namespace

// The expected count is the sum of kPermitidas: 8+3+4+5+22+8+2+1+12+4+4+28 = 101.
TEST(ConjuntoDePermisos, LasCientoUnaClavesExactas) {
  std::set<std::string> esperadas;
  for (const auto& [modulo, ordenes] : kPermitidas) {
    // For example, "dialog" and "open" give "plugin:dialog|open".
    for (const auto& o : ordenes) esperadas.insert("plugin:" + modulo + "|" + o);
  }
  // Guards the table itself, so a command added to or dropped from kPermitidas fails here before
  // the comparison with the real set.
  ASSERT_EQ(esperadas.size(), 101u);
  const auto c = conjunto();
  std::set<std::string> claves;
  for (const auto& [clave, concesiones] : c.permitidas) {
    claves.insert(clave);
    // Each key must carry exactly one grant, local, limited to the window "main", with no webview
    // list and no scope.
    ASSERT_EQ(concesiones.size(), 1u) << clave;
    const auto& g = concesiones[0];
    EXPECT_TRUE(g.local) << clave;
    EXPECT_EQ(g.ventanas, std::vector<std::string>{"main"}) << clave;
    EXPECT_TRUE(g.webviews.empty()) << clave;
    EXPECT_FALSE(g.alcance.has_value()) << clave;
  }
  // Set equality fails on a missing key as well as on an extra one.
  EXPECT_EQ(claves, esperadas);
  // Nothing is denied, no scopes are set, and the flag for the application's own commands stays
  // off.
  EXPECT_TRUE(c.denegadas.empty());
  EXPECT_TRUE(c.alcances.empty());
  EXPECT_TRUE(c.alcances_globales.empty());
  EXPECT_FALSE(c.verificar_ordenes_de_la_app);
}

TEST(CatalogoDePermisos, EntradasYTrescientosCuarentaYOchoPermisos) {
  const auto cat = catalogo_de_permisos();
  std::set<std::string> claves;
  // Only the keys are compared, as a set, so catalogue order does not matter here.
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
      // Each permission names exactly one command, counting its allowed and denied lists together.
      ASSERT_EQ(p.permite.size() + p.niega.size(), 1u) << p.identificador;
      const auto& orden = permite ? p.permite.at(0) : p.niega.at(0);
      // Strips the prefix: "allow-" is 6 characters and "deny-" is 5, so "deny-set-title" leaves
      // "set-title".
      const auto nombre = p.identificador.substr(permite ? 6 : 5);
      // Dialog's "ask" and "confirm" permissions both point at the "message" command, so their
      // names cannot match the command.
      if (clave == "dialog" && (nombre == "ask" || nombre == "confirm")) {
        EXPECT_EQ(orden, "message");
      } else {
        EXPECT_EQ(nombre, con_guiones(orden));
      }
    }
  }
  // 348 is two permissions, allow and deny, for every command: 232 for app, webview, window and
  // dialog (see the next test) plus 116 for the other eight entries.
  EXPECT_EQ(total, 348u);
  // "core" has no permissions of its own; it only has a default set that lists the other entries'
  // defaults.
  EXPECT_TRUE(cat.at("core").permisos.empty());
}

TEST(CatalogoDePermisos, ConjuntosPorDefecto) {
  const auto cat = catalogo_de_permisos();
  for (const auto& [clave, entrada] : cat) {
    // Every entry, "core" included, needs a default set named "default" with an empty description.
    ASSERT_TRUE(entrada.por_defecto.has_value()) << clave;
    EXPECT_EQ(entrada.por_defecto->identificador, "default");
    EXPECT_EQ(entrada.por_defecto->descripcion, "");
  }
  // Vector equality, so the order of the nine sub-entry defaults is part of what is checked.
  EXPECT_EQ(cat.at("core").por_defecto->permisos,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  // These are also compared as ordered vectors; for example, dialog's order is message, save,
  // open.
  EXPECT_EQ(cat.at("dialog").por_defecto->permisos,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(cat.at("process").por_defecto->permisos,
            (std::vector<std::string>{"allow-exit", "allow-restart"}));
  EXPECT_EQ(cat.at("updater").por_defecto->permisos,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  for (const auto& [modulo, ordenes] : kPermitidas) {
    // Dialog, process and updater are catalogue keys in their own right; every other module sits
    // under "core:<module>".
    const auto clave = (modulo == "dialog" || modulo == "process" || modulo == "updater")
                           ? modulo
                           : "core:" + modulo;
    std::set<std::string> esperados;
    for (const auto& o : ordenes) esperados.insert("allow-" + con_guiones(o));
    const auto& lista = cat.at(clave).por_defecto->permisos;
    // A set comparison ignores order, and the size check below catches a duplicate that the set
    // would collapse.
    EXPECT_EQ(std::set<std::string>(lista.begin(), lista.end()), esperados) << clave;
    EXPECT_EQ(lista.size(), esperados.size()) << clave;
  }
}

TEST(CatalogoDePermisos, LosComandosNoConcedidosTienenSusDosPermisos) {
  const auto cat = catalogo_de_permisos();
  auto tiene = [&](const std::string& clave, const std::string& id) {
    const auto& ps = cat.at(clave).permisos;
    return std::any_of(ps.begin(), ps.end(), [&](const auto& p) { return p.identificador == id; });
  };
  // The count is two permissions per command, granted or not: app has 8 granted plus 7 others,
  // giving 30.
  EXPECT_EQ(cat.at("core:app").permisos.size(), 2u * (8 + 7));
  EXPECT_EQ(cat.at("core:webview").permisos.size(), 2u * (4 + 14));
  // Window has 28 granted commands plus 50 others, giving 156.
  EXPECT_EQ(cat.at("core:window").permisos.size(), 2u * (28 + 50));
  // Dialog has 3 granted commands plus the "ask" and "confirm" aliases, giving 10.
  EXPECT_EQ(cat.at("dialog").permisos.size(), 2u * (3 + 2));
  // Commands the main window is not granted still have both permissions in the catalogue;
  // existence is checked, not grant.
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
  // Both an unknown entry ("shell") and an unknown permission inside a known entry throw.
  EXPECT_THROW(conjunto_de_permisos(cat, {"shell:default"}), std::logic_error);
  EXPECT_THROW(conjunto_de_permisos(cat, {"core:window:allow-nada"}), std::logic_error);
}

TEST(ConjuntoDePermisos, ConcesionesDeUnPermisoSuelto) {
  // A single loose permission grants the key of the command it names, "message", not a key named
  // after "ask".
  const auto c = conjunto_de_permisos(catalogo_de_permisos(), {"dialog:allow-ask"});
  ASSERT_EQ(c.permitidas.size(), 1u);
  EXPECT_TRUE(c.permitidas.contains("plugin:dialog|message"));
}

// The admitted and refused calls of the page in `main`.
TEST(AdmisionDeOperaciones, CasosDelLaVentanaPrincipal) {
  const auto c = conjunto();
  // The caller is the window "main" with the page's own content.
  const marco::Llamante main{"main", "main", true};
  // Only keys starting with "plugin:" are looked up, and they must match a granted key exactly: a
  // difference in case, a trailing space or a missing "|command" part refuses. "core:window|title"
  // lacks the prefix, so it is treated as an application command and admitted.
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
    // Each key is printed when its case fails.
    EXPECT_EQ(marco::admitir_operacion(c, caso.clave, main), caso.admitida) << caso.clave;
  }
}

TEST(AdmisionDeOperaciones, OtraVentanaUOtroOrigenSeRechazan) {
  // Each case must be refused: a window other than exactly "main" (a different case, a suffix, an
  // empty name), or content that is not the page's own, even for application commands the main
  // page may otherwise call.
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
  // The refusal text includes the key, so the message shows which call was refused.
  const auto texto = marco::texto_operacion_no_permitida("plugin:window|set_title");
  EXPECT_NE(texto.find("plugin:window|set_title"), std::string::npos);
}
