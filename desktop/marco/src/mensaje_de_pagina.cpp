#include "mensaje_de_pagina.hpp"

#include <cstdint>
#include <utility>

namespace marco {

namespace {

using nlohmann::json;

// Ids above this are not exact in the page's numbers.
constexpr std::uint64_t kIdMaximo = std::uint64_t{1} << 53;

bool literal(std::string_view t, std::size_t& pos, std::string_view esperado) {
  if (t.substr(pos, esperado.size()) != esperado) return false;
  pos += esperado.size();
  return true;
}

// A string of printable ASCII with no escapes, as the script's own fields are.
bool cadena_llana(std::string_view t, std::size_t& pos, std::string_view& salida) {
  if (pos >= t.size() || t[pos] != '"') return false;
  std::size_t fin = pos + 1;
  for (; fin < t.size() && t[fin] != '"'; ++fin) {
    const char c = t[fin];
    if (c == '\\' || c < 0x20 || c > 0x7e) return false;
  }
  if (fin >= t.size()) return false;
  salida = t.substr(pos + 1, fin - pos - 1);
  pos = fin + 1;
  return true;
}

// The message exactly as the core script writes it, read without building a JSON tree for the
// fixed fields: every call goes through here on the main thread. Anything else is nullopt and
// goes to the full reader, which gives the same fields for this shape.
std::optional<CamposDeLlamada> campos_de_la_forma_del_script(std::string_view t) {
  std::size_t p = 0;
  std::string_view llave, orden;
  if (!literal(t, p, R"({"llave":)") || !cadena_llana(t, p, llave) || !literal(t, p, R"(,"id":)")) {
    return std::nullopt;
  }
  // Up to 16 digits are read here without overflow; longer ids go to the full reader.
  const std::size_t inicio = p;
  std::uint64_t id = 0;
  while (p < t.size() && t[p] >= '0' && t[p] <= '9' && p - inicio < 17) id = id * 10 + (t[p++] - '0');
  const std::size_t cifras = p - inicio;
  if (cifras == 0 || cifras > 16 || (cifras > 1 && t[inicio] == '0') || id >= kIdMaximo) {
    return std::nullopt;
  }
  if (!literal(t, p, R"(,"orden":)") || !cadena_llana(t, p, orden)) return std::nullopt;
  if (t.empty() || t.back() != '}') return std::nullopt;
  const std::string_view resto = t.substr(p, t.size() - 1 - p);

  CamposDeLlamada c;
  std::size_t q = 0;
  if (literal(resto, q, R"(,"args":)")) {
    const std::string_view texto_args = resto.substr(q);
    // Most calls carry no arguments.
    auto args = texto_args == "{}" ? json::object() : json::parse(texto_args, nullptr, false);
    if (args.is_discarded()) return std::nullopt;
    c.args = std::move(args);
  } else if (std::string_view bytes; literal(resto, q, R"(,"bytes":)") && cadena_llana(resto, q, bytes) &&
                                     q == resto.size()) {
    c.bytes = std::string(bytes);
  } else {
    return std::nullopt;
  }
  c.llave = std::string(llave);
  c.orden = std::string(orden);
  c.id = std::to_string(id);
  return c;
}

}  // namespace

std::optional<CamposDeLlamada> campos_de_texto(std::string_view texto) {
  if (auto c = campos_de_la_forma_del_script(texto)) return c;
  auto j = json::parse(texto, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  CamposDeLlamada c;
  auto cadena = [&](const char* clave) -> std::optional<std::string> {
    auto it = j.find(clave);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return std::move(it->get_ref<std::string&>());
  };
  c.llave = cadena("llave");
  c.orden = cadena("orden");
  c.bytes = cadena("bytes");
  if (auto it = j.find("id"); it != j.end() && it->is_number_unsigned() && it->get<std::uint64_t>() < kIdMaximo) {
    c.id = std::to_string(it->get<std::uint64_t>());
  }
  if (auto it = j.find("args"); it != j.end()) c.args = std::move(*it);
  return c;
}

std::optional<MensajeDePagina> leer_mensaje(CamposDeLlamada c, std::string& error) {
  if (!c.orden) {
    error = "invalid page call: no command name";
    return std::nullopt;
  }
  MensajeDePagina m;
  m.llave = std::move(c.llave);
  m.orden = std::move(*c.orden);
  if (c.args_ilegibles) {
    error = "invalid page call: the arguments of " + m.orden + " are not JSON";
    return std::nullopt;
  }
  if (c.args) {
    m.argumentos = std::move(*c.args);
    return m;
  }
  if (c.bytes) {
    auto bytes = bytes_de_base64(*c.bytes);
    if (!bytes) {
      error = "invalid page call: the bytes of " + m.orden + " are not Base64";
      return std::nullopt;
    }
    m.argumentos = std::move(*bytes);
    return m;
  }
  if (!m.llave) {
    // Keyless calls are refused by the bridge with its own text.
    m.argumentos = json::object();
    return m;
  }
  error = "invalid page call: no arguments for " + m.orden;
  return std::nullopt;
}

}  // namespace marco
