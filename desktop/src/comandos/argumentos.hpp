// The shell's argument types and its state argument; the decoder is the framework's.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marco/argumentos.hpp"
#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

// One file to write in a project folder.
struct ArchivoDeProyecto {
  std::string nombre;
  std::string contenido;
};

// The framework's decoder, with the shell's wording (kPorClave).
using marco::argumento;
using marco::opcional;

}  // namespace zavel::comandos

template <>
struct marco::Decodificador<zavel::comandos::ArchivoDeProyecto> {
  static zavel::Resultado<zavel::comandos::ArchivoDeProyecto> decodificar(const nlohmann::json& v,
                                                                          std::string_view clave);
};

namespace zavel::comandos {

// A value of the application's shared state, by type (the `estado` argument). Never read
// from the page's arguments.
template <class T>
Resultado<std::shared_ptr<T>> estado(const marco::Llamada& llamada) {
  auto v = llamada.app->estado().buscar<T>();
  if (!v) {
    return fallo("state not managed for argument `estado` of command `" + llamada.orden + "`");
  }
  return v;
}

}  // namespace zavel::comandos
