/*
 * Reports whether standard error is attached to a terminal device.
 */
#include "plataforma/terminal.hpp"

#include <unistd.h>

namespace plataforma {

bool errores_en_un_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace plataforma
