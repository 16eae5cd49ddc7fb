// Sign-in return channel.
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

// Decodes `url` first, so a missing or non-string url gets the decoder's error instead of the
// not-built answer.
Salida zv_acceso_abrir(marco::Llamada& llamada) {
  auto url = argumento<std::string>(llamada, "url");
  if (!url) return std::move(url).como_error();
  return no_construida("zv_acceso_abrir");
}

// Reads no arguments and always answers no_construida.
Salida zv_acceso_escuchar(marco::Llamada&) { return no_construida("zv_acceso_escuchar"); }

// Checks that `puerto` decodes as a 16-bit port before answering no_construida.
asio::awaitable<Salida> zv_acceso_esperar(marco::Llamada& llamada) {
  auto puerto = argumento<std::uint16_t>(llamada, "puerto");
  if (!puerto) co_return std::move(puerto).como_error();
  co_return no_construida("zv_acceso_esperar");
}

}  // namespace zavel::comandos
