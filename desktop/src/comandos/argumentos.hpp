// Decoding of a command's arguments from the page's JSON object, by exact key.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

// One file to write in a project folder.
struct ArchivoDeProyecto {
  std::string nombre;
  std::string contenido;
};

// How one JSON value becomes a T; the error is the reader's description of the mismatch.
template <class T>
struct Decodificador;

template <>
struct Decodificador<std::string> {
  static Resultado<std::string> decodificar(const nlohmann::json& v);
};
template <>
struct Decodificador<std::uint64_t> {
  static Resultado<std::uint64_t> decodificar(const nlohmann::json& v);
};
template <>
struct Decodificador<std::uint16_t> {
  static Resultado<std::uint16_t> decodificar(const nlohmann::json& v);
};
template <>
struct Decodificador<std::uint8_t> {
  static Resultado<std::uint8_t> decodificar(const nlohmann::json& v);
};
template <>
struct Decodificador<ArchivoDeProyecto> {
  static Resultado<ArchivoDeProyecto> decodificar(const nlohmann::json& v);
};
template <class T>
struct Decodificador<std::vector<T>> {
  static Resultado<std::vector<T>> decodificar(const nlohmann::json& v);
};

// "invalid type: null, expected a string" and the like.
std::string tipo_invalido(const nlohmann::json& v, std::string_view esperado);

// "invalid args `{clave}` for command `{orden}`: {motivo}"
std::string texto_de_argumento_invalido(std::string_view orden, std::string_view clave,
                                        std::string_view motivo);

namespace detalle {
// The value under `clave`, null when absent; fails for a bytes payload or a non-object.
Resultado<const nlohmann::json*> buscar(const marco::Llamada& llamada, std::string_view clave);
}  // namespace detalle

// A required argument.
template <class T>
Resultado<T> argumento(const marco::Llamada& llamada, std::string_view clave) {
  auto v = detalle::buscar(llamada, clave);
  if (!v) return std::move(v).como_error();
  if (*v == nullptr) {
    return fallo(texto_de_argumento_invalido(
        llamada.orden, clave,
        "command " + llamada.orden + " missing required key " + std::string(clave)));
  }
  auto r = Decodificador<T>::decodificar(**v);
  if (!r) return fallo(texto_de_argumento_invalido(llamada.orden, clave, r.error()));
  return r;
}

// An optional argument: absent or null gives no value.
template <class T>
Resultado<std::optional<T>> opcional(const marco::Llamada& llamada, std::string_view clave) {
  auto v = detalle::buscar(llamada, clave);
  if (!v) return std::move(v).como_error();
  if (*v == nullptr || (*v)->is_null()) return std::optional<T>();
  auto r = Decodificador<T>::decodificar(**v);
  if (!r) return fallo(texto_de_argumento_invalido(llamada.orden, clave, r.error()));
  return std::optional<T>(std::move(r).valor());
}

template <class T>
Resultado<std::vector<T>> Decodificador<std::vector<T>>::decodificar(const nlohmann::json& v) {
  if (!v.is_array()) return fallo(tipo_invalido(v, "a sequence"));
  std::vector<T> salida;
  salida.reserve(v.size());
  for (const auto& elemento : v) {
    auto r = Decodificador<T>::decodificar(elemento);
    if (!r) return std::move(r).como_error();
    salida.push_back(std::move(r).valor());
  }
  return salida;
}

}  // namespace zavel::comandos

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
