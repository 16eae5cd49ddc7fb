// The interpreters the runner knows, and the limits of a run.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel::comandos {

inline constexpr std::size_t CORRER_SCRIPT_MAX = 1'048'576;
inline constexpr std::size_t CORRER_TABLA_MAX = 67'108'864;
inline constexpr std::size_t CORRER_SALIDA_MAX = 524'288;
inline constexpr std::chrono::seconds CORRER_TIEMPO_MAX{120};

// One row of the interpreter table.
struct FilaDeInterprete {
  std::vector<std::string> programas;  // tried in this order
  std::string archivo_de_script;       // the script's file name in the run folder
  std::string nombre;                  // the name used in messages
  std::string pista;                   // appended to the not-found sentence
};

// The row of `interprete` ("python" or "r", bytes exact); nothing for any other value.
std::optional<FilaDeInterprete> programa(std::string_view interprete);

}  // namespace zavel::comandos
