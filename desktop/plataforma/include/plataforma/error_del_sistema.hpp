// The operating system's description of an error number, in the form the page shows.
#pragma once

#include <string>

#include "zavel/resultado.hpp"

namespace plataforma {

// "{message} (os error {n})". Any thread.
std::string descripcion_de_error(int numero);

// The same, as the error side of a result. Any thread.
zavel::Error error_del_sistema(int numero);

// The same for the calling thread's current errno. Any thread.
zavel::Error ultimo_error_del_sistema();

}  // namespace plataforma
