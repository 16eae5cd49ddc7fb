// Pickers, project folders and text files.
#include "archivos/autorizadas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

using archivos::Autorizadas;

// Reads nothing from the call and answers no_construida with its own name.
asio::awaitable<Salida> zv_elegir_archivo(marco::Llamada&) {
  co_return no_construida("zv_elegir_archivo");
}

// The grant set is looked up first. Without it the call fails with that error and never reaches
// the reply.
asio::awaitable<Salida> zv_carpeta_elegir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  co_return no_construida("zv_carpeta_elegir");
}

// Checks run in a fixed order, first the grant set and then "carpeta". The first failure is the
// reply, so a call lacking both reports the missing state.
asio::awaitable<Salida> zv_carpeta_abrir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();
  co_return no_construida("zv_carpeta_abrir");
}

// "nombres" must decode as a list of strings. It is checked only after "carpeta", so a call
// missing both reports "carpeta".
asio::awaitable<Salida> zv_proyecto_leer(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();
  auto nombres = argumento<std::vector<std::string>>(llamada, "nombres");
  if (!nombres) co_return std::move(nombres).como_error();
  co_return no_construida("zv_proyecto_leer");
}

// "archivos" is decoded as a list of ArchivoDeProyecto, after the grant set and "carpeta" pass.
asio::awaitable<Salida> zv_proyecto_escribir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();
  auto lista = argumento<std::vector<ArchivoDeProyecto>>(llamada, "archivos");
  if (!lista) co_return std::move(lista).como_error();
  co_return no_construida("zv_proyecto_escribir");
}

// No grant set is looked up here, unlike the folder commands: only "nombre" and then "contenido"
// are required.
asio::awaitable<Salida> zv_guardar_texto(marco::Llamada& llamada) {
  auto nombre = argumento<std::string>(llamada, "nombre");
  if (!nombre) co_return std::move(nombre).como_error();
  auto contenido = argumento<std::string>(llamada, "contenido");
  if (!contenido) co_return std::move(contenido).como_error();
  co_return no_construida("zv_guardar_texto");
}

// "datos" must decode as a list of bytes. A missing "nombre" is reported before it.
asio::awaitable<Salida> zv_guardar_bytes(marco::Llamada& llamada) {
  auto nombre = argumento<std::string>(llamada, "nombre");
  if (!nombre) co_return std::move(nombre).como_error();
  auto datos = argumento<std::vector<std::uint8_t>>(llamada, "datos");
  if (!datos) co_return std::move(datos).como_error();
  co_return no_construida("zv_guardar_bytes");
}

// Reads neither state nor arguments.
asio::awaitable<Salida> zv_abrir_texto(marco::Llamada&) { co_return no_construida("zv_abrir_texto"); }

}  // namespace zavel::comandos
