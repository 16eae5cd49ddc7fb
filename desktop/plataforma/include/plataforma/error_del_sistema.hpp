// The operating system's description of an error number, in the form the page shows.
#pragma once

#include <string>

namespace plataforma {

// "{message} (os error {n})". Any thread.
std::string descripcion_de_error(int numero);

// The same for the calling thread's current errno. Any thread.
std::string descripcion_del_ultimo_error();

}  // namespace plataforma
