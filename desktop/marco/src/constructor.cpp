/*
 * Collects services, window listeners and one call handler, noting each in pasos_ in the order
 * given, and fills llave_ with random bytes when it is created. llave_hex writes that key as
 * lowercase hex, two digits per byte (0x0a becomes "0a").
 */
#include "marco/constructor.hpp"

#include <cstdio>

#include "plataforma/aleatorio.hpp"

namespace marco {

Constructor::Constructor() { plataforma::llenar_aleatorio(llave_.data(), llave_.size()); }

Constructor& Constructor::servicio(std::unique_ptr<ServicioNativo> servicio) {
  // A null service is still stored and noted as "servicio:" with an empty name.
  pasos_.push_back("servicio:" + (servicio ? std::string(servicio->nombre()) : std::string()));
  servicios_.push_back(std::move(servicio));
  return *this;
}

Constructor& Constructor::oyente_de_ventana(OyenteDeVentana oyente) {
  pasos_.push_back("oyente_de_ventana");
  oyentes_.push_back(std::move(oyente));
  return *this;
}

Constructor& Constructor::manejador_de_llamadas(ManejadorDeLlamadas manejador) {
  pasos_.push_back("manejador_de_llamadas");
  manejador_ = std::move(manejador);
  return *this;
}

std::string Constructor::llave_hex() const {
  std::string hex;
  hex.reserve(llave_.size() * 2);
  char par[3];
  for (auto b : llave_) {
    std::snprintf(par, sizeof par, "%02x", b);
    hex += par;
  }
  return hex;
}

void Constructor::poner_estado_en(RegistroDeEstado& registro) {
  for (auto& poner : estado_pendiente_) poner(registro);
}

}  // namespace marco
