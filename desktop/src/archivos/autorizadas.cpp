/*
 * Keeps the process-wide set of granted paths behind one mutex, keyed by an equality key. Granting
 * and checking both prefer the canonical form and fall back to the text as received, each paired
 * with the matching FormaDeRuta so that keys are computed the same way on both sides. Any
 * exception while the lock is held marks the set broken, and after that nothing is granted or
 * found.
 */
#include "archivos/autorizadas.hpp"

#include "plataforma/rutas.hpp"

namespace zavel::archivos {

namespace {

// The canonical form, or the text as received when that fails; and its equality key.
std::pair<std::string, std::string> ruta_y_clave(const std::string& ruta) {
  if (auto canonica = plataforma::forma_canonica(ruta)) {
    auto clave = plataforma::clave_de_ruta(*canonica, plataforma::FormaDeRuta::canonica);
    return {std::move(*canonica), std::move(clave)};
  }
  return {ruta, plataforma::clave_de_ruta(ruta, plataforma::FormaDeRuta::recibida)};
}

}  // namespace

std::size_t Autorizadas::tamano() const {
  std::lock_guard b(mutex_);
  return rutas_.size();
}

void autorizar(Autorizadas& estado, const std::string& ruta) {
  std::lock_guard b(estado.mutex_);
  if (estado.roto_) return;
  try {
    // At 512 entries the whole set is dropped, not a single entry, so earlier grants must be made
    // again.
    if (estado.rutas_.size() >= kMaximoDeAutorizadas) estado.rutas_.clear();
    auto [guardada, clave] = ruta_y_clave(ruta);
    // try_emplace keeps the first stored path when the same key is granted twice.
    estado.rutas_.try_emplace(std::move(clave), std::move(guardada));
  } catch (...) {
    // A fault while holding the lock leaves the set in doubt for the rest of the run.
    estado.roto_ = true;
  }
}

Resultado<std::string> verificar_autorizada(Autorizadas& estado, const std::string& ruta) {
  if (ruta.empty()) return fallo(std::string(kNoAutorizada), Clase::no_autorizada);
  if (auto canonica = plataforma::forma_canonica(ruta)) {
    if (!esta_autorizada(estado, *canonica, plataforma::FormaDeRuta::canonica)) {
      return fallo(std::string(kNoAutorizada), Clase::no_autorizada);
    }
    return std::move(*canonica);
  }
  if (!esta_autorizada(estado, ruta, plataforma::FormaDeRuta::recibida)) {
    return fallo(std::string(kNoAutorizada), Clase::no_autorizada);
  }
  return ruta;
}

bool esta_autorizada(Autorizadas& estado, std::string_view ruta, plataforma::FormaDeRuta forma) {
  if (ruta.empty()) return false;
  // The key is computed before locking, so only the map lookup runs under the mutex.
  const auto clave = plataforma::clave_de_ruta(ruta, forma);
  std::lock_guard b(estado.mutex_);
  return !estado.roto_ && estado.rutas_.contains(clave);
}

void al_soltar_archivos(marco::Aplicacion& app, std::string_view /*ventana*/,
                        const marco::EventoDeVentana& evento) {
  if (evento.tipo != marco::EventoDeVentana::Tipo::arrastre_soltado) return;
  auto estado = app.estado().buscar<Autorizadas>();
  if (!estado) return;
  for (const auto& ruta : evento.rutas) autorizar(*estado, ruta);
}

}  // namespace zavel::archivos
