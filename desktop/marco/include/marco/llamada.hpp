// The record of one page call, as the framework hands it to the call handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "marco/aplicacion.hpp"
#include "marco/respuesta.hpp"

namespace marco {

// The page's arguments: one JSON value, or raw bytes.
using Carga = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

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
