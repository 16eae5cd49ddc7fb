// Facts about the shell's own process.
#pragma once

#include <optional>
#include <string>

namespace plataforma {

// The shell's process identifier. Any thread.
unsigned long id_del_proceso();

// The folder holding the shell's own executable, absolute; nothing when the system cannot
// tell. Any thread.
std::optional<std::string> carpeta_del_ejecutable();

}  // namespace plataforma
