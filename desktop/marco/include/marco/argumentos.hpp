// How an operation is declared and how its arguments are read: one table type for the shell's
// commands and the framework's operations, and one decoder from the page's JSON object, by
// exact key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace marco {

// One named operation of a table.
template <class Cuerpo>
struct Operacion {
  std::string_view nombre;
  Cuerpo cuerpo;
};

template <class Cuerpo, std::size_t N>
using TablaDeOperaciones = std::array<Operacion<Cuerpo>, N>;

// The entry with this exact name; null when there is none.
template <class Cuerpo, std::size_t N>
constexpr const Operacion<Cuerpo>* buscar_operacion(const TablaDeOperaciones<Cuerpo, N>& tabla,
                                                    std::string_view nombre) {
  for (const auto& o : tabla) {
    if (o.nombre == nombre) return &o;
  }
  return nullptr;
}

// True when no two entries share a name. Every table checks it with static_assert.
template <class Cuerpo, std::size_t N>
constexpr bool nombres_unicos(const TablaDeOperaciones<Cuerpo, N>& tabla) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (tabla[i].nombre == tabla[j].nombre) return false;
    }
  }
  return true;
}

// How a table words an argument that is wrong or missing. The page may match on these texts:
// each form is written once, in argumentos.cpp.
struct Redaccion {
  // `orden` is the call's name, `clave` the argument's key, `motivo` the decoder's description.
  std::string (*invalido)(std::string_view orden, std::string_view clave, std::string_view motivo);
  std::string (*ausente)(std::string_view orden, std::string_view clave);
  // Arguments that are not a JSON object (raw bytes, or text not read yet) count as an empty
  // object; otherwise they are an error.
  bool carga_no_objeto_vacia = false;
};

// "invalid args `{clave}` for command `{orden}`: {motivo}"; missing: "command {orden} missing
// required key {clave}". The shell's commands.
extern const Redaccion kPorClave;
// The same words, for the framework's own operations, whose arguments are read before they run.
extern const Redaccion kPorClaveDelMarco;
// "invalid args for {modulo}|{op}: {motivo}"; missing: "`{clave}` is required". The framework's
// native services.
extern const Redaccion kPorOperacion;

// "invalid args `{clave}` for command `{orden}`: {motivo}"
std::string texto_de_argumento_invalido(std::string_view orden, std::string_view clave,
                                        std::string_view motivo);
// "invalid args for command `{orden}`: {motivo}": arguments that are not JSON at all.
std::string texto_de_argumentos_ilegibles(std::string_view orden, std::string_view motivo);

// How one JSON value becomes a T; the error is the motive of the sentence. `clave` is the
// argument's key, for motives that name it.
template <class T>
struct Decodificador;

template <>
struct Decodificador<std::string> {
  static zavel::Resultado<std::string> decodificar(const nlohmann::json& v, std::string_view clave);
};
template <>
struct Decodificador<std::uint64_t> {
  static zavel::Resultado<std::uint64_t> decodificar(const nlohmann::json& v,
                                                     std::string_view clave);
};
template <>
struct Decodificador<std::uint16_t> {
  static zavel::Resultado<std::uint16_t> decodificar(const nlohmann::json& v,
                                                     std::string_view clave);
};
template <>
struct Decodificador<std::uint8_t> {
  static zavel::Resultado<std::uint8_t> decodificar(const nlohmann::json& v,
                                                    std::string_view clave);
};
template <class T>
struct Decodificador<std::vector<T>> {
  static zavel::Resultado<std::vector<T>> decodificar(const nlohmann::json& v,
                                                      std::string_view clave);
};

// "invalid type: null, expected a string" and the like.
std::string tipo_invalido(const nlohmann::json& v, std::string_view esperado);
// "invalid value: integer `-1`, expected u16" and the like.
std::string valor_invalido(const nlohmann::json& v, std::string_view esperado);

namespace detalle {
// The value under `clave`, null when absent; fails (worded by `r`) for arguments that are not
// an object, unless `r` counts them as empty.
zavel::Resultado<const nlohmann::json*> buscar(const Llamada& llamada, std::string_view clave,
                                               const Redaccion& r);
}  // namespace detalle

// A required argument.
template <class T>
zavel::Resultado<T> argumento(const Llamada& llamada, std::string_view clave,
                              const Redaccion& r = kPorClave) {
  auto v = detalle::buscar(llamada, clave, r);
  if (!v) return std::move(v).como_error();
  if (*v == nullptr) return zavel::fallo(r.ausente(llamada.orden, clave));
  auto d = Decodificador<T>::decodificar(**v, clave);
  if (!d) return zavel::fallo(r.invalido(llamada.orden, clave, d.error()));
  return d;
}

// An optional argument: absent or null gives no value.
template <class T>
zavel::Resultado<std::optional<T>> opcional(const Llamada& llamada, std::string_view clave,
                                            const Redaccion& r = kPorClave) {
  auto v = detalle::buscar(llamada, clave, r);
  if (!v) return std::move(v).como_error();
  if (*v == nullptr || (*v)->is_null()) return std::optional<T>();
  auto d = Decodificador<T>::decodificar(**v, clave);
  if (!d) return zavel::fallo(r.invalido(llamada.orden, clave, d.error()));
  return std::optional<T>(std::move(d).valor());
}

template <class T>
zavel::Resultado<std::vector<T>> Decodificador<std::vector<T>>::decodificar(
    const nlohmann::json& v, std::string_view clave) {
  if (!v.is_array()) return zavel::fallo(tipo_invalido(v, "a sequence"));
  std::vector<T> salida;
  salida.reserve(v.size());
  for (const auto& elemento : v) {
    auto r = Decodificador<T>::decodificar(elemento, clave);
    if (!r) return std::move(r).como_error();
    salida.push_back(std::move(r).valor());
  }
  return salida;
}

}  // namespace marco
