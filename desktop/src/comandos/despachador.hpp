// Routes each page call to its command by exact name.
#pragma once

#include "marco/llamada.hpp"

namespace zavel::comandos {

// True when the name is one of the shell's commands: the call was taken and will be answered
// (inline commands before this returns, tasks later). False leaves the record untouched.
// Main thread (inline bodies run here).
bool despachar_comando(marco::Llamada&& llamada);

}  // namespace zavel::comandos
