// The permission set of framework operations and the catalogue it was drawn from.
#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marco {

// Who a grant covers.
struct Concesion {
  bool local = true;                  // only the application's own content
  std::string patron_remoto;          // when not local: URL pattern of the calling page
  std::vector<std::string> ventanas;  // window-label globs
  std::vector<std::string> webviews;  // webview-label globs
  std::optional<std::size_t> alcance;
};

struct ConjuntoDePermisos {
  // Operation key "plugin:<modulo>|<orden>" -> grants.
  std::map<std::string, std::vector<Concesion>> permitidas;
  std::map<std::string, std::vector<Concesion>> denegadas;
  std::vector<nlohmann::json> alcances;
  std::vector<nlohmann::json> alcances_globales;
  bool verificar_ordenes_de_la_app = false;
};

struct Permiso {
  std::string identificador;
  std::vector<std::string> permite;
  std::vector<std::string> niega;
};

struct ConjuntoPorDefecto {
  std::string identificador;  // "default"
  std::string descripcion;
  std::vector<std::string> permisos;
};

struct EntradaDeCatalogo {
  std::optional<ConjuntoPorDefecto> por_defecto;
  std::vector<Permiso> permisos;
};

// Keyed "core:app", ..., "dialog", "process", "updater", and "core".
using CatalogoDePermisos = std::map<std::string, EntradaDeCatalogo>;

// Who is calling a framework operation.
struct Llamante {
  std::string_view ventana;
  std::string_view webview;
  bool contenido_propio = false;  // the page is the application's own content
};

// True when the operation may run for this caller: a denial that covers the caller refuses;
// otherwise one of the key's allowed grants must cover it (a local grant covers only the
// application's own content; the window label, or the webview label, matches one of its glob
// patterns). Application commands (no "plugin:" prefix) from the application's own content
// are admitted without a look-up unless the set's flag asks for one. Any thread.
bool admitir_operacion(const ConjuntoDePermisos& permisos, std::string_view clave,
                       const Llamante& llamante);

// The framework's refusal of an operation, naming it.
std::string texto_operacion_no_permitida(std::string_view clave);

}  // namespace marco
