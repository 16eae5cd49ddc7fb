// Sign-in return channel: what other parts of the shell may need of it.
#pragma once

#include <string_view>

namespace zavel::comandos {

// "https://{site}/acceso#": the only addresses `zv_acceso_abrir` opens begin with it.
std::string_view prefijo_del_puente();

}  // namespace zavel::comandos
