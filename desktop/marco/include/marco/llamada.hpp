// The record of one page call, as the framework hands it to the call handler.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marco/aplicacion.hpp"
#include "marco/respuesta.hpp"

namespace marco {

// Arguments as the page sent them, JSON text nobody has read yet: the command that takes them
// reads them (leer_argumentos), so a call whose arguments do not parse still reaches it.
struct ArgumentosEnTexto {
  std::string texto;
};

// Arguments that were read and are not JSON; `motivo` is the reader's description.
struct ArgumentosIlegibles {
  std::string motivo;
};

// The page's arguments: one JSON value, raw bytes, or JSON text before or after reading it.
using Carga =
    std::variant<nlohmann::json, std::vector<std::uint8_t>, ArgumentosEnTexto, ArgumentosIlegibles>;

// Reads text arguments in place: they become the JSON value, or ArgumentosIlegibles when they
// do not parse. Other forms are left as they are. Any thread.
void leer_argumentos(Carga& carga);

struct Llamada {
  std::string orden;
  Carga argumentos;
  Respuesta respuesta;
  Aplicacion* app = nullptr;  // never null once delivered; outlives every call
  std::string ventana;        // label of the calling window
};

// Returns true when the handler took the call (moved it out, and will answer it), false when
// the name is unknown: the record is left untouched and the framework then answers with its
// command-not-found error.
using ManejadorDeLlamadas = std::function<bool(Llamada&&)>;

// The framework's own rejection of an unknown command name.
std::string texto_orden_desconocida(std::string_view orden);

}  // namespace marco
