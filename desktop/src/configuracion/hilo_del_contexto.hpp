// The context creation thread: the generated context is built on a thread of its own with an
// 8 MiB stack while the start-up waits for it.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "configuracion/contexto.hpp"
#include "marco/descripcion_de_aplicacion.hpp"
#include "zavel/resultado.hpp"

namespace zavel::configuracion {

inline constexpr std::size_t kPilaDelHiloDelContexto = 8 * 1024 * 1024;
inline constexpr std::string_view kNombreDelHiloDelContexto = "crear-contexto";
inline constexpr std::string_view kNoSeCreoElHilo = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kFalloAlCrearElContexto = "error al crear el contexto generado";

using CreadorDeContexto = marco::DescripcionDeAplicacion (*)(marco::RecursosIncrustados);

// Shared by the start-up and the thread. The thread fills it before it ends; the start-up
// reads it only after the wait, so it needs no lock.
struct CeldaDeContexto {
  std::optional<marco::DescripcionDeAplicacion> contexto;
  std::exception_ptr fallo;
};

// The thread's body: calls `crear` once with the assets and leaves the context, or the fault
// it threw, in the cell. Adds and checks nothing.
void hilo_del_contexto(marco::RecursosIncrustados recursos,
                       const std::shared_ptr<CeldaDeContexto>& celda, CreadorDeContexto crear);

// Starts the context thread, waits for it and gives back the context, or the line to report:
// "unable to create thread with 8MiB stack: {system error}", or
// "error al crear el contexto generado: {fault}". `crear` is a seam for tests; the program
// passes nothing.
zavel::Resultado<marco::DescripcionDeAplicacion> contexto_en_hilo_propio(
    marco::RecursosIncrustados recursos, CreadorDeContexto crear = crear_contexto);

}  // namespace zavel::configuracion
