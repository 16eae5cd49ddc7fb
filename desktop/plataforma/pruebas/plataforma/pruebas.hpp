// Things only the operating system makes, for the tests of the layers that include no OS header.
// Linked by test programs only, never by the shell.
#pragma once

#include <string>

#include "zavel/resultado.hpp"

namespace plataforma::pruebas {

// Makes a named pipe (FIFO) at `ruta`, readable and writable by its owner alone. The error is
// the system's description. Any thread.
zavel::Resultado<void> crear_tuberia(const std::string& ruta);

}  // namespace plataforma::pruebas
