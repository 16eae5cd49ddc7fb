// The text of an operating-system error: its description, then " (os error N)".
#pragma once

#include <string>

namespace nucleo {

// Any thread.
std::string texto_de_error_del_sistema(int numero);

}  // namespace nucleo
