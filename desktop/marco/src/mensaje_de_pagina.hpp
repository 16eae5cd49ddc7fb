// How a page call reaches the native side, before any check: the fields of the message, and
// the call they make. Backend-neutral; any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "puente.hpp"

namespace marco {

// One call's fields, whichever form the message came in.
struct CamposDeLlamada {
  std::optional<std::string> llave;
  std::optional<std::string> orden;
  std::string id;  // the page's number for the call, digits only; empty when none
  // JSON text not read yet (the script's shape), or the value the full reader found.
  std::optional<Carga> args;
  std::optional<std::string> bytes;  // Base64
};

// The core script posts one JSON text,
//   {"llave":"<hex>","id":<n>,"orden":"<name>","args":<JSON>}  or  ...,"bytes":"<Base64>"}
// The key, the id and the name are read first; the arguments are left as text for the command
// that takes them, so arguments that do not parse cannot hide the call they belong to.
// Nullopt when the text is neither that shape nor a JSON object.
std::optional<CamposDeLlamada> campos_de_texto(std::string_view texto);

// Nullopt, with the reason in `error`, when the fields do not make a call.
std::optional<MensajeDePagina> leer_mensaje(CamposDeLlamada c, std::string& error);

}  // namespace marco
