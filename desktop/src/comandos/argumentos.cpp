/*
 * Decodes ArchivoDeProyecto from JSON, either as an array [nombre, contenido] or as an object with
 * those keys. Each field goes through the string decoder, and any other JSON type yields
 * tipo_invalido's error.
 */
#include "comandos/argumentos.hpp"

// Also accepted as a two-element array: nombre, then contenido.
zavel::Resultado<zavel::comandos::ArchivoDeProyecto>
marco::Decodificador<zavel::comandos::ArchivoDeProyecto>::decodificar(const nlohmann::json& v,
                                                                      std::string_view) {
  using zavel::fallo;
  using zavel::comandos::ArchivoDeProyecto;
  ArchivoDeProyecto a;
  if (v.is_array()) {
    // For example, a one-element array reports "invalid length 1" and asks for 2 elements, while
    // three elements report too many.
    if (v.size() < 2) {
      return fallo("invalid length " + std::to_string(v.size()) +
                   ", expected struct ArchivoDeProyecto with 2 elements");
    }
    if (v.size() > 2) {
      return fallo("invalid length " + std::to_string(v.size()) +
                   ", expected fewer elements in array");
    }
    // Index 0 fills nombre and 1 fills contenido; the first element that is not a string stops
    // decoding with its error.
    for (auto [i, destino] : {std::pair{0u, &a.nombre}, std::pair{1u, &a.contenido}}) {
      auto r = Decodificador<std::string>::decodificar(v[i], {});
      if (!r) return std::move(r).como_error();
      *destino = std::move(r).valor();
    }
    return a;
  }
  if (!v.is_object()) return fallo(tipo_invalido(v, "struct ArchivoDeProyecto"));
  // The record's own keys, in its order: a wrong value is reported before a missing key.
  bool hay_nombre = false, hay_contenido = false;
  // nlohmann::json keeps object keys sorted, so a bad "contenido" is reported before a bad
  // "nombre".
  for (const auto& [clave, valor] : v.items()) {
    std::string* destino = clave == "nombre"      ? &a.nombre
                           : clave == "contenido" ? &a.contenido
                                                  : nullptr;
    // Keys other than the two fields are skipped without error.
    if (destino == nullptr) continue;
    auto r = Decodificador<std::string>::decodificar(valor, {});
    if (!r) return std::move(r).como_error();
    *destino = std::move(r).valor();
    (destino == &a.nombre ? hay_nombre : hay_contenido) = true;
  }
  // When both keys are missing, only `nombre` is named.
  if (!hay_nombre) return fallo(std::string("missing field `nombre`"));
  if (!hay_contenido) return fallo(std::string("missing field `contenido`"));
  return a;
}
