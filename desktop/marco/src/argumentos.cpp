/*
 * Builds the English error texts a page call gets when its arguments do not fit, and decodes JSON
 * values into strings and unsigned integers of three widths. Each Redaccion pairs an "invalid"
 * wording with a "missing" wording, either per key or per operation, plus a flag for payloads that
 * are not JSON. detalle::buscar finds a key's value in a call's arguments and returns null when
 * the arguments are not an object or lack the key, leaving the caller to use the "missing"
 * wording. When the arguments are not JSON at all, it fails with a reason unless the flag is set.
 */
#include "marco/argumentos.hpp"

#include <limits>

namespace marco {

namespace {

// Scalars are shown with their JSON text in backticks. Strings are shown as their quoted JSON
// text, with invalid UTF-8 replaced rather than thrown on. Sequences and maps are named by kind
// only.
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

// A signed integer is checked for >= 0 before the read as uint64, so a negative never wraps into a
// huge value. Example for u8: 300 exceeds 255 and gives "invalid value: integer `300`, expected
// u8"; -1 is also an invalid value; 1.5, 3.0 and "3" are each an invalid type.
template <class U>
zavel::Resultado<U> sin_signo(const nlohmann::json& v, std::string_view nombre) {
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<U>::max()) return zavel::fallo(valor_invalido(v, nombre));
    return static_cast<U>(n);
  }
  if (v.is_number_integer()) return zavel::fallo(valor_invalido(v, nombre));  // negative
  return zavel::fallo(tipo_invalido(v, nombre));
}

std::string falta_la_clave(std::string_view orden, std::string_view clave) {
  return "command " + std::string(orden) + " missing required key " + std::string(clave);
}

// Example: orden "x", clave "k" gives "invalid args `k` for command `x`: command x missing
// required key k".
std::string ausente_por_clave(std::string_view orden, std::string_view clave) {
  return texto_de_argumento_invalido(orden, clave, falta_la_clave(orden, clave));
}

// "plugin:dialog|open" is worded "dialog|open".
std::string invalido_por_operacion(std::string_view orden, std::string_view,
                                   std::string_view motivo) {
  constexpr std::string_view kPrefijo = "plugin:";
  if (orden.starts_with(kPrefijo)) orden.remove_prefix(kPrefijo.size());
  return "invalid args for " + std::string(orden) + ": " + std::string(motivo);
}

// Example: orden "plugin:dialog|open", clave "path" gives "invalid args for dialog|open: `path` is
// required".
std::string ausente_por_operacion(std::string_view orden, std::string_view clave) {
  return invalido_por_operacion(orden, clave, "`" + std::string(clave) + "` is required");
}

}  // namespace

// The first two differ only in the flag. With true, buscar treats a payload that is not JSON like
// an absent key rather than failing.
const Redaccion kPorClave{texto_de_argumento_invalido, ausente_por_clave, false};
const Redaccion kPorClaveDelMarco{texto_de_argumento_invalido, ausente_por_clave, true};
const Redaccion kPorOperacion{invalido_por_operacion, ausente_por_operacion, true};

std::string texto_de_argumento_invalido(std::string_view orden, std::string_view clave,
                                        std::string_view motivo) {
  return "invalid args `" + std::string(clave) + "` for command `" + std::string(orden) +
         "`: " + std::string(motivo);
}

// For arguments that could not be read at all, so no key is named.
std::string texto_de_argumentos_ilegibles(std::string_view orden, std::string_view motivo) {
  return "invalid args for command `" + std::string(orden) + "`: " + std::string(motivo);
}

std::string tipo_invalido(const nlohmann::json& v, std::string_view esperado) {
  return "invalid type: " + descripcion(v) + ", expected " + std::string(esperado);
}

std::string valor_invalido(const nlohmann::json& v, std::string_view esperado) {
  return "invalid value: " + descripcion(v) + ", expected " + std::string(esperado);
}

// No coercion: a number or null fails as an invalid type rather than being turned into text.
zavel::Resultado<std::string> Decodificador<std::string>::decodificar(const nlohmann::json& v,
                                                                      std::string_view) {
  if (!v.is_string()) return zavel::fallo(tipo_invalido(v, "a string"));
  return v.get<std::string>();
}

zavel::Resultado<std::uint64_t> Decodificador<std::uint64_t>::decodificar(const nlohmann::json& v,
                                                                          std::string_view) {
  return sin_signo<std::uint64_t>(v, "u64");
}

zavel::Resultado<std::uint16_t> Decodificador<std::uint16_t>::decodificar(const nlohmann::json& v,
                                                                          std::string_view) {
  return sin_signo<std::uint16_t>(v, "u16");
}

zavel::Resultado<std::uint8_t> Decodificador<std::uint8_t>::decodificar(const nlohmann::json& v,
                                                                        std::string_view) {
  return sin_signo<std::uint8_t>(v, "u8");
}

namespace detalle {

// Failure means the arguments cannot be searched. A null pointer means the key is absent, and the
// caller decides whether that is allowed.
zavel::Resultado<const nlohmann::json*> buscar(const Llamada& llamada, std::string_view clave,
                                               const Redaccion& r) {
  const auto* json = std::get_if<nlohmann::json>(&llamada.argumentos);
  // This branch only runs when the payload is not JSON and the Redaccion does not treat that as
  // empty. Otherwise control falls to the null return below.
  if (json == nullptr && !r.carga_no_objeto_vacia) {
    if (const auto* ilegibles = std::get_if<ArgumentosIlegibles>(&llamada.argumentos)) {
      return zavel::fallo(r.invalido(llamada.orden, clave, ilegibles->motivo));
    }
    if (std::holds_alternative<ArgumentosEnTexto>(llamada.argumentos)) {
      // The dispatcher reads them before the body runs; a body reached another way has not.
      return zavel::fallo(
          r.invalido(llamada.orden, clave, "the arguments were not read before the command ran"));
    }
    return zavel::fallo(r.invalido(llamada.orden, clave,
                                   "command " + llamada.orden + " expected a value for key " +
                                       std::string(clave) +
                                       " but the IPC call used a bytes payload"));
  }
  // A JSON array, number or null is searched as if it were an empty object.
  if (json == nullptr || !json->is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = json->find(clave);
  if (it == json->end()) return static_cast<const nlohmann::json*>(nullptr);
  return &*it;
}

}  // namespace detalle

}  // namespace marco
