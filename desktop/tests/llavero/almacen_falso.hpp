// A store in memory that counts its calls and can be told to fail, for the dispatcher tests.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "plataforma/almacen_de_secretos.hpp"

namespace prueba_llavero {

class AlmacenFalso : public plataforma::AlmacenDeSecretos {
 public:
  zavel::Resultado<std::optional<std::string>> leer(
      const plataforma::Credencial& credencial) override {
    ++llamadas;
    if (falla) return zavel::fallo(*falla);
    auto it = entradas.find(credencial.objetivo);
    if (it == entradas.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  zavel::Resultado<void> escribir(const plataforma::Credencial& credencial,
                                  std::string_view secreto) override {
    ++llamadas;
    ultima = credencial;
    if (falla) return zavel::fallo(*falla);
    entradas[credencial.objetivo] = std::string(secreto);
    return {};
  }
  zavel::Resultado<void> quitar_duplicados(const plataforma::Credencial&) override {
    ++intentos_de_quitar;
    if (falla_al_quitar) return zavel::fallo(*falla_al_quitar);
    return {};
  }
  zavel::Resultado<bool> borrar(const plataforma::Credencial& credencial) override {
    ++llamadas;
    if (falla) return zavel::fallo(*falla);
    return entradas.erase(credencial.objetivo) > 0;
  }

  std::map<std::string, std::string> entradas;  // by target name
  std::optional<std::string> falla;
  std::optional<std::string> falla_al_quitar;  // only the removal of leftovers fails
  int intentos_de_quitar = 0;
  std::optional<plataforma::Credencial> ultima;
  int llamadas = 0;
};

}  // namespace prueba_llavero
