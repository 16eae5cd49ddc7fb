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

// A JSON string as JSON.stringify writes it. Escapes and characters past ASCII go through the
// JSON reader; a string it cannot decode (a lone surrogate) is kept as written, escapes and
// all, so that the answer can still name it.
bool cadena_json(std::string_view t, std::size_t& pos, std::string& salida) {
  if (pos >= t.size() || t[pos] != '"') return false;
  std::size_t fin = pos + 1;
  bool llana = true;
  for (; fin < t.size() && t[fin] != '"'; ++fin) {
    const auto c = static_cast<unsigned char>(t[fin]);
    if (c < 0x20) return false;
    if (c == '\\') {
      llana = false;
      ++fin;  // the escaped character is never the closing quote
    } else if (c > 0x7e) {
      llana = false;
    }
  }
  if (fin >= t.size()) return false;
  const std::string_view dentro = t.substr(pos + 1, fin - pos - 1);
  if (llana) {
    salida.assign(dentro);
  } else if (auto j = json::parse(t.substr(pos, fin - pos + 1), nullptr, false); j.is_string()) {
    salida = std::move(j.get_ref<std::string&>());
  } else {
    salida.assign(dentro);
  }
  pos = fin + 1;
  return true;
}

// The message exactly as the core script writes it: the key, the id and the name are read, and
// the arguments are kept as text, unread. Anything else is nullopt and goes to the full reader.
std::optional<CamposDeLlamada> campos_de_la_forma_del_script(std::string_view t) {
  std::size_t p = 0;
  std::string_view llave;
  std::string orden;
  if (!literal(t, p, R"({"llave":)") || !cadena_llana(t, p, llave) || !literal(t, p, R"(,"id":)")) {
    return std::nullopt;
  }
  // Up to 16 digits are read here without overflow; longer ids go to the full reader.
  const std::size_t inicio = p;
  std::uint64_t id = 0;
  while (p < t.size() && t[p] >= '0' && t[p] <= '9' && p - inicio < 17)
    id = id * 10 + (t[p++] - '0');
  const std::size_t cifras = p - inicio;
  if (cifras == 0 || cifras > 16 || (cifras > 1 && t[inicio] == '0') || id >= kIdMaximo) {
    return std::nullopt;
  }
  if (!literal(t, p, R"(,"orden":)") || !cadena_json(t, p, orden)) return std::nullopt;
  if (t.empty() || t.back() != '}') return std::nullopt;
  const std::string_view resto = t.substr(p, t.size() - 1 - p);

  CamposDeLlamada c;
  std::size_t q = 0;
  if (literal(resto, q, R"(,"args":)")) {
    const std::string_view texto_args = resto.substr(q);
    // Most calls carry no arguments.
    if (texto_args == "{}") {
      c.args = json::object();
    } else {
      c.args = ArgumentosEnTexto{std::string(texto_args)};
    }
  } else if (std::string_view bytes; literal(resto, q, R"(,"bytes":)") &&
                                     cadena_llana(resto, q, bytes) && q == resto.size()) {
    c.bytes = std::string(bytes);
  } else {
    return std::nullopt;
  }
  c.llave = std::string(llave);
  c.orden = std::move(orden);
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
  if (auto it = j.find("id");
      it != j.end() && it->is_number_unsigned() && it->get<std::uint64_t>() < kIdMaximo) {
    c.id = std::to_string(it->get<std::uint64_t>());
  }
  if (auto it = j.find("args"); it != j.end()) c.args = Carga(std::move(*it));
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
