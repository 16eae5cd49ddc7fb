#include "comandos/argumentos.hpp"

#include <limits>

namespace zavel::comandos {

namespace {

std::string descripcion(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case T::number_integer:
    case T::number_unsigned:
      return "integer `" + v.dump() + "`";
    case T::number_float:
      return "floating point `" + v.dump() + "`";
    case T::string:
      return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    default:
      return "unexpected value";
  }
}

template <class U>
Resultado<U> sin_signo(const nlohmann::json& v, std::string_view nombre) {
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<U>::max()) {
      return fallo("invalid value: " + descripcion(v) + ", expected " + std::string(nombre));
    }
    return static_cast<U>(n);
  }
  if (v.is_number_integer()) {  // negative
    return fallo("invalid value: " + descripcion(v) + ", expected " + std::string(nombre));
  }
  return fallo(tipo_invalido(v, nombre));
}

}  // namespace

std::string tipo_invalido(const nlohmann::json& v, std::string_view esperado) {
  return "invalid type: " + descripcion(v) + ", expected " + std::string(esperado);
}

std::string texto_de_argumento_invalido(std::string_view orden, std::string_view clave,
                                        std::string_view motivo) {
  return "invalid args `" + std::string(clave) + "` for command `" + std::string(orden) +
         "`: " + std::string(motivo);
}

Resultado<std::string> Decodificador<std::string>::decodificar(const nlohmann::json& v) {
  if (!v.is_string()) return fallo(tipo_invalido(v, "a string"));
  return v.get<std::string>();
}

Resultado<std::uint64_t> Decodificador<std::uint64_t>::decodificar(const nlohmann::json& v) {
  return sin_signo<std::uint64_t>(v, "u64");
}

Resultado<std::uint16_t> Decodificador<std::uint16_t>::decodificar(const nlohmann::json& v) {
  return sin_signo<std::uint16_t>(v, "u16");
}

Resultado<std::uint8_t> Decodificador<std::uint8_t>::decodificar(const nlohmann::json& v) {
  return sin_signo<std::uint8_t>(v, "u8");
}

Resultado<ArchivoDeProyecto> Decodificador<ArchivoDeProyecto>::decodificar(
    const nlohmann::json& v) {
  ArchivoDeProyecto a;
  // Also accepted as a two-element array: nombre, then contenido.
  if (v.is_array()) {
    if (v.size() < 2) {
      return fallo("invalid length " + std::to_string(v.size()) +
                   ", expected struct ArchivoDeProyecto with 2 elements");
    }
    if (v.size() > 2) {
      return fallo("invalid length " + std::to_string(v.size()) +
                   ", expected fewer elements in array");
    }
    for (auto [i, destino] : {std::pair{0u, &a.nombre}, std::pair{1u, &a.contenido}}) {
      auto r = Decodificador<std::string>::decodificar(v[i]);
      if (!r) return std::move(r).como_error();
      *destino = std::move(r).valor();
    }
    return a;
  }
  if (!v.is_object()) return fallo(tipo_invalido(v, "struct ArchivoDeProyecto"));
  // The record's own keys, in its order: a wrong value is reported before a missing key.
  bool hay_nombre = false, hay_contenido = false;
  for (const auto& [clave, valor] : v.items()) {
    std::string* destino = clave == "nombre"      ? &a.nombre
                           : clave == "contenido" ? &a.contenido
                                                  : nullptr;
    if (destino == nullptr) continue;
    auto r = Decodificador<std::string>::decodificar(valor);
    if (!r) return std::move(r).como_error();
    *destino = std::move(r).valor();
    (destino == &a.nombre ? hay_nombre : hay_contenido) = true;
  }
  if (!hay_nombre) return fallo(std::string("missing field `nombre`"));
  if (!hay_contenido) return fallo(std::string("missing field `contenido`"));
  return a;
}

namespace detalle {

Resultado<const nlohmann::json*> buscar(const marco::Llamada& llamada, std::string_view clave) {
  if (const auto* ilegibles = std::get_if<marco::ArgumentosIlegibles>(&llamada.argumentos)) {
    return fallo(texto_de_argumento_invalido(llamada.orden, clave, ilegibles->motivo));
  }
  if (std::holds_alternative<marco::ArgumentosEnTexto>(llamada.argumentos)) {
    // The dispatcher reads them before the body runs; a body reached another way has not.
    return fallo(texto_de_argumento_invalido(llamada.orden, clave,
                                             "the arguments were not read before the command ran"));
  }
  const auto* json = std::get_if<nlohmann::json>(&llamada.argumentos);
  if (json == nullptr) {
    return fallo(texto_de_argumento_invalido(llamada.orden, clave,
                                             "command " + llamada.orden +
                                                 " expected a value for key " + std::string(clave) +
                                                 " but the IPC call used a bytes payload"));
  }
  if (!json->is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = json->find(clave);
  if (it == json->end()) return static_cast<const nlohmann::json*>(nullptr);
  return &*it;
}

}  // namespace detalle

}  // namespace zavel::comandos
