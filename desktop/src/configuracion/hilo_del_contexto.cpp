/*
 * Runs a context creator on a thread of its own and brings its result back through a shared cell.
 * contexto_en_hilo_propio starts the thread and reads the cell once the thread has run.
 * hilo_del_contexto leaves either the context or the caught exception there, and
 * descripcion_del_fallo turns that exception into text.
 */
#include "configuracion/hilo_del_contexto.hpp"

#include <string>

#include "plataforma/hilo.hpp"

namespace zavel::configuracion {

namespace {

std::string descripcion_del_fallo(const std::exception_ptr& fallo) {
  try {
    std::rethrow_exception(fallo);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown fault";
  }
}

}  // namespace

void hilo_del_contexto(marco::RecursosIncrustados recursos,
                       const std::shared_ptr<CeldaDeContexto>& celda, CreadorDeContexto crear) {
  try {
    celda->contexto.emplace(crear(std::move(recursos)));
  } catch (...) {
    celda->fallo = std::current_exception();
  }
}

Resultado<marco::DescripcionDeAplicacion> contexto_en_hilo_propio(
    marco::RecursosIncrustados recursos, CreadorDeContexto crear) {
  auto celda = std::make_shared<CeldaDeContexto>();
  auto hilo = plataforma::correr_en_hilo_propio(
      kNombreDelHiloDelContexto, kPilaDelHiloDelContexto, [&recursos, celda, crear]() mutable {
        hilo_del_contexto(std::move(recursos), celda, crear);
      });
  if (!hilo) return fallo(std::string(kNoSeCreoElHilo) + ": " + hilo.error());
  if (celda->fallo) {
    return fallo(std::string(kFalloAlCrearElContexto) + ": " + descripcion_del_fallo(celda->fallo));
  }
  return std::move(*celda->contexto);
}

}  // namespace zavel::configuracion
