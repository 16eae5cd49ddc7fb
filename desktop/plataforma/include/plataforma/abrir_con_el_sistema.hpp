// Hands an address or a folder to the desktop's own handler for it (the system browser, the
// file manager). Stands for ShellExecute-style openers on Windows (`rundll32.exe
// url.dll,FileProtocolHandler ADDRESS`, `explorer.exe FOLDER`); here it is `xdg-open`.
#pragma once

#include <string>

#include "zavel/resultado.hpp"

namespace plataforma {

// Starts `xdg-open` found on the PATH, with `que` as its one argument: no shell, standard
// streams, folder and environment inherited. Does not wait for it; the child is reaped in the
// background so it leaves no zombie. The error is the system's description when the program
// cannot be started. Any thread.
zavel::Resultado<void> abrir_con_el_sistema(const std::string& que);

}  // namespace plataforma
