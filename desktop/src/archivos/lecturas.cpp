// Commands that read granted files on the blocking pool.
#include "archivos/autorizadas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

using archivos::Autorizadas;

// "muestraMax" is read with opcional, unlike "ruta". Its check comes last, after the grant set and
// "ruta" have passed.
asio::awaitable<Salida> zv_abrir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();
  auto muestra = opcional<std::uint64_t>(llamada, "muestraMax");
  if (!muestra) co_return std::move(muestra).como_error();
  co_return no_construida("zv_abrir");
}

// "desde" and "tam" are both read as unsigned 64-bit values, after "ruta" and in that order, so
// the first one that fails is what the call reports.
asio::awaitable<Salida> zv_bloque(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();
  auto desde = argumento<std::uint64_t>(llamada, "desde");
  if (!desde) co_return std::move(desde).como_error();
  auto tam = argumento<std::uint64_t>(llamada, "tam");
  if (!tam) co_return std::move(tam).como_error();
  co_return no_construida("zv_bloque");
}

// The grant set is checked before "ruta", so a call lacking both reports the missing state.
asio::awaitable<Salida> zv_leer_bytes(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();
  co_return no_construida("zv_leer_bytes");
}

// Same checks as zv_leer_bytes: the grant set, then "ruta". The reply after them is no_construida
// with this command's name.
asio::awaitable<Salida> zv_huella(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();
  co_return no_construida("zv_huella");
}

}  // namespace zavel::comandos
