// Whether a standard stream is a terminal, for tools that show progress only to a person.
#pragma once

namespace plataforma {

// True when the standard error stream is a terminal. Any thread.
bool errores_en_un_terminal();

}  // namespace plataforma
