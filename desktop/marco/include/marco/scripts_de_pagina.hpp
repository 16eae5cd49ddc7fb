// The framework's page scripts and the names the page sees.
#pragma once

#include <string_view>
#include <vector>

namespace marco {

// The global object the core script creates: window.__MARCO__ with invoke(orden, args),
// event.{listen, unlisten, once, emit, emitTo}; the service scripts add dialog, process and
// updater.
inline constexpr std::string_view kObjetoGlobal = "__MARCO__";

// The script message handler the core script posts page calls to.
inline constexpr std::string_view kCanalDeLlamadas = "marco";

// Where the backend writes the per-run call key into the core script.
inline constexpr std::string_view kMarcaDeLlave = "@@MARCO_LLAVE@@";

// Where the backend writes the application's own origins (a JSON array of texts) into the core
// script, which does nothing in a document of any other origin.
inline constexpr std::string_view kMarcaDeOrigenes = "@@MARCO_ORIGENES@@";

// The framework's event for files dropped on a window; payload {"paths":[...],"position":{x,y}}.
inline constexpr std::string_view kEventoSoltar = "marco://soltar";

// The four page scripts, in their order: core (creates the global object), dialog, process,
// updater. The texts live in the program; nothing is copied. Any thread.
std::vector<std::string_view> scripts_de_pagina();

}  // namespace marco
