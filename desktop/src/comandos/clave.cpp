/*
 * Implements the credential store rules. It checks a provider against the allow-list and names the
 * provider's credential under kServicioDelLlavero. It also trims Unicode white space from both
 * ends of UTF-8 text, bounds the key's size, and picks the store, preferring one placed in the
 * application's state.
 */
#include "comandos/clave.hpp"

#include <cstdint>

namespace zavel::comandos {

namespace {

// Code points with the Unicode White_Space property: tab through carriage return, space, NEL,
// no-break space, and the listed space and separator characters.
bool es_espacio(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool es_continuacion(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point that starts at texto[i] and its length in bytes (the text is valid UTF-8).
std::pair<char32_t, std::size_t> decodificar(std::string_view texto, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(texto[i]);
  // The length comes from the lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
  // else four. For example, 0xE3 gives 3.
  std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text is shortened, so reading never passes the end.
  if (i + n > texto.size()) n = texto.size() - i;
  char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(texto[i + k]) & 0x3F);
  }
  return {c, n};
}

}  // namespace

// The comparison is exact, so "OpenAI" is refused.
Resultado<void> validar_proveedor(std::string_view proveedor) {
  for (auto p : kProveedores) {
    if (p == proveedor) return {};
  }
  std::string lista;
  for (auto p : kProveedores) {
    if (!lista.empty()) lista += ", ";
    lista += p;
  }
  // With the current list the refusal ends "anthropic, gemini, openai, deepseek."
  return fallo("«" + std::string(proveedor) + "» no es un proveedor de Zavel: el llavero sólo " +
                   "guarda las claves de " + lista + ".",
               Clase::rechazada);
}

plataforma::Credencial entrada_del_llavero(std::string_view proveedor) {
  return plataforma::credencial_para(kServicioDelLlavero, proveedor);
}

std::string_view recortar_espacios(std::string_view texto) {
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    auto [c, n] = decodificar(texto, inicio);
    if (!es_espacio(c)) break;
    inicio += n;
  }
  std::size_t fin = texto.size();
  // Backs up from the end over continuation bytes to the lead byte of the last code point. For
  // example, a trailing U+3000 (three bytes) moves i back two bytes before it is decoded.
  while (fin > inicio) {
    std::size_t i = fin - 1;
    while (i > inicio && es_continuacion(static_cast<unsigned char>(texto[i]))) --i;
    if (!es_espacio(decodificar(texto, i).first)) break;
    fin = i;
  }
  return texto.substr(inicio, fin - inicio);
}

Resultado<std::string> clave_a_guardar(std::string_view valor) {
  auto clave = recortar_espacios(valor);
  if (clave.empty()) return fallo(std::string(kClaveVacia), Clase::datos_invalidos);
  // The limit counts bytes after trimming, so white space around the key never counts against it.
  if (clave.size() > kTopeDeClave) {
    return fallo("Esa clave tiene " + std::to_string(clave.size()) + " caracteres y el tope son " +
                     std::to_string(kTopeDeClave) + ": el llavero guarda credenciales, no datos.",
                 Clase::demasiado_grande);
  }
  return std::string(clave);
}

std::shared_ptr<plataforma::AlmacenDeSecretos> almacen_de(const marco::Llamada& llamada) {
  // Without an application, only the system's store can be returned.
  if (llamada.app != nullptr) {
    if (auto propio = llamada.app->estado().buscar<plataforma::AlmacenDeSecretos>()) {
      return propio;
    }
  }
  // The system's store lives for the whole process: a pointer that owns nothing.
  return std::shared_ptr<plataforma::AlmacenDeSecretos>(std::shared_ptr<void>(),
                                                        &plataforma::almacen_del_sistema());
}

}  // namespace zavel::comandos
