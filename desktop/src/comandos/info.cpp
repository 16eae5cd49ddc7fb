// System information and theme.
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

Salida zv_info(marco::Llamada&) { return no_construida("zv_info"); }

Salida zv_tema(marco::Llamada& llamada) {
  auto tema = argumento<std::string>(llamada, "tema");
  if (!tema) return std::move(tema).como_error();
  return no_construida("zv_tema");
}

}  // namespace zavel::comandos
