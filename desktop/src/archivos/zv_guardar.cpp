// zv_guardar_texto and zv_guardar_bytes: saving what the page made where the user chooses. The
// dialog is awaited without holding a worker; the disk work runs on the blocking pool, with the
// chosen name looked up beneath its own folder.
#include "archivos/archivos_frases.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/ruta_como_texto.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/en_el_pool.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"
#include "marco/dialogos.hpp"

namespace zavel::comandos {

namespace {

// Writes where the user chose, byte for byte, even when the reply's text form had to replace
// part of the path: a regular file is replaced whole, a missing one created; a pipe, socket,
// device or a link out of the chosen folder is refused before anything is written. Blocking.
Resultado<void> guardar_en(const std::string& destino, std::string_view bytes) {
  auto donde = archivos::debajo_de_su_carpeta(
      destino,
      [](const plataforma::CarpetaAbierta& c, std::string_view n) { return c.destino(n); });
  if (!donde) return std::move(donde).como_error();
  if (donde->existente() == plataforma::ClaseDeArchivo::otra) {
    return fallo(archivos::texto_no_se_guarda_en(destino), Clase::no_es_archivo);
  }
  return donde->escribir(bytes);
}

// The cap is tested before any dialog; the save dialog gets no filter and no starting folder,
// and the destination is never granted. `bytes` lives in the awaiting task's frame.
asio::awaitable<ResultadoDeOrden> guardar(marco::Llamada& llamada, const std::string& nombre,
                                          std::string_view bytes) {
  if (bytes.size() > archivos::kTopeDeContenido) {
    co_return fallo(archivos::texto_tope_de_guardado(bytes.size()), Clase::demasiado_grande);
  }
  // The name exactly as received: an empty one is an empty suggestion.
  auto dialogo = marco::elegir(llamada.app->dialogos(), marco::TipoDeDialogo::destino,
                               {"Guardar", {}, nombre});
  auto destino = co_await std::move(dialogo);
  if (!destino) co_return nulo();
  auto escribir = [d = *destino, bytes] { return guardar_en(d, bytes); };
  auto escrito = co_await en_el_pool(archivos::kPrefijoGuardar, escribir);
  if (!escrito) co_return std::move(escrito).como_error();
  co_return escribir_texto_o_nulo(archivos::ruta_como_texto(*destino));
}

}  // namespace

asio::awaitable<ResultadoDeOrden> zv_guardar_texto(marco::Llamada& llamada) {
  auto pedido = todos(argumento<std::string>(llamada, "nombre"),
                      argumento<std::string>(llamada, "contenido"));
  if (!pedido) co_return std::move(pedido).como_error();
  const auto& [nombre, contenido] = *pedido;
  auto guardado = guardar(llamada, nombre, contenido);
  co_return co_await std::move(guardado);
}

asio::awaitable<ResultadoDeOrden> zv_guardar_bytes(marco::Llamada& llamada) {
  auto pedido = todos(argumento<std::string>(llamada, "nombre"),
                      argumento<std::vector<std::uint8_t>>(llamada, "datos"));
  if (!pedido) co_return std::move(pedido).como_error();
  const auto& [nombre, datos] = *pedido;
  const std::string_view bytes(reinterpret_cast<const char*>(datos.data()), datos.size());
  auto guardado = guardar(llamada, nombre, bytes);
  co_return co_await std::move(guardado);
}

}  // namespace zavel::comandos
