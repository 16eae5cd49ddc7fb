// The program's start-up: assembles the application in a fixed order, has the context built on
// its own thread, builds the application and runs it.
#pragma once

#include <string_view>

#include "configuracion/hilo_del_contexto.hpp"
#include "marco/constructor.hpp"
#include "marco/llamada.hpp"

namespace zavel::arranque {

// Exit status of a start-up that failed before the event loop ran.
inline constexpr int kSalidaPorFallo = 101;
inline constexpr std::string_view kErrorAlArrancar = "error al arrancar Zavel";

// The handler of page calls: hands the record to the command dispatcher and returns its answer
// (false: not one of the shell's commands, the record is left untouched). Main thread.
bool entrar_invocacion(marco::Llamada&& llamada);

// Runs the program on the main thread and returns its exit status: the event loop's (0 when
// the window is closed, the code the page asked for), or 101 after writing the failure to
// standard error when the context or the application cannot be built.
int arrancar(const marco::Backend& backend);

// The same start-up with another context builder: the seam through which tests make the
// builder fault. The program itself calls arrancar().
int arrancar_con(const marco::Backend& backend, configuracion::CreadorDeContexto crear);

}  // namespace zavel::arranque
