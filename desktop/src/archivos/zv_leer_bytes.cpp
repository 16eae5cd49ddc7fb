// `zv_leer_bytes`: a whole granted file of at most 256 MiB, as Base64.
#include "archivos/abrir_reservar_y_leer.hpp"
#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/base64.hpp"
#include "archivos/lecturas_crudas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<ResultadoDeOrden> zv_leer_bytes(marco::Llamada& llamada) {
  auto pedido =
      todos(estado<archivos::Autorizadas>(llamada), argumento<std::string>(llamada, "ruta"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [est, ruta] = std::move(pedido).valor();

  // Opened, checked and sized first; the size is known before a byte is read.
  auto abrir = [e = std::move(est), r = std::move(ruta)] {
    return archivos::abrir_para_leer_entero(*e, r);
  };
  const auto medir = [](const plataforma::ArchivoDeLectura& a) {
    return archivos::largo_base64(a.metadatos().tamano);
  };
  auto leer = [](plataforma::ArchivoDeLectura& a) { return archivos::leer_archivo_entero(a); };
  co_return co_await archivos::abrir_reservar_y_leer(llamada, archivos::kPrefijoArchivo, abrir,
                                                     medir, leer);
}

}  // namespace zavel::comandos
