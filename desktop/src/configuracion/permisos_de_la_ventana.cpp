/*
 * Builds the framework's permission catalogue from a fixed module table and resolves the main
 * window's identifiers against it. Each command becomes an allow-/deny- pair with hyphenated
 * names, and each module gets a default set of allow- entries. The "core" entry holds only a group
 * naming the nine module defaults. Resolution follows default sets down to allow- entries and
 * records each allowed command once, as a local grant for one window.
 */
#include "configuracion/permisos_de_la_ventana.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "configuracion/identidad.hpp"

namespace zavel::configuracion {

namespace {

// One module's row. Every command in either list gets an allow-/deny- pair, but only por_defecto
// feeds the module's default set.
struct Modulo {
  std::string_view clave;  // key of its catalogue entry
  // The commands of its default set, in the set's order (by name, as the modules list them,
  // except where a module orders its own).
  std::vector<std::string_view> por_defecto;
  // Commands the module defines and the default set leaves out.
  std::vector<std::string_view> otras;
};

std::vector<Modulo> modulos() {
  return {
      {"core:app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "framework_version"},
       {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
        "remove_data_store", "set_app_theme", "set_dock_visibility"}},
      {"core:event", {"emit", "emit_to", "listen", "unlisten"}, {}},
      {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
      {"core:menu",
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
        "text"},
       {}},
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {}},
      {"core:resources", {"close"}, {}},
      {"core:tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"},
       {}},
      {"core:webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
        "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
        "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
        "webview_hide", "webview_show"}},
      {"core:window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"},
       {"center",
        "close",
        "create",
        "destroy",
        "hide",
        "maximize",
        "minimize",
        "request_user_attention",
        "set_always_on_bottom",
        "set_always_on_top",
        "set_background_color",
        "set_badge_count",
        "set_badge_label",
        "set_closable",
        "set_content_protected",
        "set_cursor_grab",
        "set_cursor_icon",
        "set_cursor_position",
        "set_cursor_visible",
        "set_decorations",
        "set_effects",
        "set_enabled",
        "set_focus",
        "set_focusable",
        "set_fullscreen",
        "set_icon",
        "set_ignore_cursor_events",
        "set_max_size",
        "set_maximizable",
        "set_min_size",
        "set_minimizable",
        "set_overlay_icon",
        "set_position",
        "set_progress_bar",
        "set_resizable",
        "set_shadow",
        "set_simple_fullscreen",
        "set_size",
        "set_size_constraints",
        "set_skip_taskbar",
        "set_theme",
        "set_title",
        "set_title_bar_style",
        "set_visible_on_all_workspaces",
        "show",
        "start_dragging",
        "start_resize_dragging",
        "toggle_maximize",
        "unmaximize",
        "unminimize"}},
      {"dialog", {"message", "save", "open"}, {}},
      {"process", {"exit", "restart"}, {}},
      {"updater", {"check", "download", "install", "download_and_install"}, {}},
  };
}

// The "core" group lists the nine module default sets in this order.
constexpr std::string_view kGrupoCore[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// Aliases that allow or deny another command: in `dialog`, ask and confirm are messages.
struct Alias {
  std::string_view modulo, nombre, orden;
};
// Each alias gets its own allow-/deny- pair in its module's entry, but it grants the target
// command: allow-ask grants "message".
constexpr Alias kAlias[] = {{"dialog", "ask", "message"}, {"dialog", "confirm", "message"}};

// Permission names use hyphens where command names use underscores: "remove_at" gives "remove-at",
// while the granted command keeps "remove_at".
std::string con_guiones(std::string_view orden) {
  std::string s(orden);
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

void agregar_par(marco::EntradaDeCatalogo& entrada, std::string_view nombre,
                 std::string_view orden) {
  entrada.permisos.push_back({"allow-" + con_guiones(nombre), {std::string(orden)}, {}});
  entrada.permisos.push_back({"deny-" + con_guiones(nombre), {}, {std::string(orden)}});
}

// Strips a leading "core:" so that an operation key carries the plugin name: "core:window" gives
// "window", and "dialog" stays "dialog".
std::string_view plugin_de(std::string_view clave_de_entrada) {
  constexpr std::string_view kCore = "core:";
  if (clave_de_entrada.starts_with(kCore)) clave_de_entrada.remove_prefix(kCore.size());
  return clave_de_entrada;
}

// Example: "core:default" splits at its last colon into entry "core" and name "default", whose set
// lists "core:path:default". That in turn splits into "core:path" and "default", whose set lists
// the bare "allow-basename". This resolves inside "core:path" and grants "plugin:path|basename".
// Splitting at the last colon lets entry keys hold colons, as long as names hold none.
void resolver(const marco::CatalogoDePermisos& catalogo, std::string_view entrada_actual,
              std::string_view identificador, marco::ConjuntoDePermisos& conjunto) {
  // "entry:name" with the entry possibly holding a colon itself ("core:path:default"); a bare
  // name refers to the entry it is listed in.
  std::string_view clave = entrada_actual, nombre = identificador;
  if (const auto dos_puntos = identificador.rfind(':'); dos_puntos != std::string_view::npos) {
    clave = identificador.substr(0, dos_puntos);
    nombre = identificador.substr(dos_puntos + 1);
  }
  const auto it = catalogo.find(std::string(clave));
  if (it == catalogo.end())
    throw std::logic_error("unknown permission " + std::string(identificador));
  const auto& entrada = it->second;
  // A default set is matched before plain permissions. Its members are resolved with clave as the
  // current entry, so bare names stay within that entry.
  if (entrada.por_defecto && entrada.por_defecto->identificador == nombre) {
    for (const auto& p : entrada.por_defecto->permisos) resolver(catalogo, clave, p, conjunto);
    return;
  }
  for (const auto& permiso : entrada.permisos) {
    if (permiso.identificador != nombre) continue;
    // Only permite is read. A deny- identifier is found, but since its permite list is empty it
    // grants nothing.
    for (const auto& orden : permiso.permite) {
      // operator[] creates a missing key with an empty list. The check below uses that emptiness
      // to tell a new key from one already granted.
      auto& concesiones =
          conjunto.permitidas["plugin:" + std::string(plugin_de(clave)) + "|" + orden];
      if (!concesiones.empty()) continue;  // each key is granted once
      marco::Concesion c;
      c.local = true;
      c.ventanas = {std::string(kEtiquetaDeVentana)};
      concesiones.push_back(std::move(c));
    }
    return;
  }
  // Reached when the entry exists but holds neither a default set nor a permission with this name.
  throw std::logic_error("unknown permission " + std::string(identificador));
}

}  // namespace

// For "dialog", the commands message, open and save plus the aliases ask and confirm give ten
// permissions. Sorting puts them in order from allow-ask to deny-save.
marco::CatalogoDePermisos catalogo_de_permisos() {
  marco::CatalogoDePermisos catalogo;
  for (const auto& m : modulos()) {
    auto& entrada = catalogo[std::string(m.clave)];
    std::vector<std::string_view> todas = m.por_defecto;
    todas.insert(todas.end(), m.otras.begin(), m.otras.end());
    std::sort(todas.begin(), todas.end());
    for (auto orden : todas) agregar_par(entrada, orden, orden);
    for (const auto& a : kAlias) {
      if (a.modulo == m.clave) agregar_par(entrada, a.nombre, a.orden);
    }
    std::sort(entrada.permisos.begin(), entrada.permisos.end(),
              [](const auto& x, const auto& y) { return x.identificador < y.identificador; });
    // The default set keeps the module's own listed order rather than the sorted one, and it names
    // only allow- entries.
    marco::ConjuntoPorDefecto defecto{"default", "", {}};
    for (auto orden : m.por_defecto) defecto.permisos.push_back("allow-" + con_guiones(orden));
    entrada.por_defecto = std::move(defecto);
  }
  marco::ConjuntoPorDefecto grupo{"default", "", {}};
  for (auto id : kGrupoCore) grupo.permisos.emplace_back(id);
  // The "core" entry gets no permissions of its own, only this group. The group is resolved later,
  // when "core:default" is reached.
  catalogo["core"].por_defecto = std::move(grupo);
  return catalogo;
}

std::vector<std::string> permisos_de_la_ventana_principal() {
  return {"core:default", "dialog:default", "process:default", "updater:default"};
}

marco::ConjuntoDePermisos conjunto_de_permisos(const marco::CatalogoDePermisos& catalogo,
                                               const std::vector<std::string>& identificadores) {
  marco::ConjuntoDePermisos conjunto;
  // Each top-level identifier starts with an empty current entry, so it must carry its entry key.
  // A bare name looks up the key "" and throws.
  for (const auto& id : identificadores) resolver(catalogo, "", id, conjunto);
  conjunto.verificar_ordenes_de_la_app = false;
  return conjunto;
}

}  // namespace zavel::configuracion
