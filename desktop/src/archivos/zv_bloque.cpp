// `zv_bloque`: one block of a granted file at an offset, as Base64.
#include <algorithm>

#include "archivos/abrir_reservar_y_leer.hpp"
#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/base64.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/lecturas_crudas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<ResultadoDeOrden> zv_bloque(marco::Llamada& llamada) {
  auto pedido =
      todos(estado<archivos::Autorizadas>(llamada), argumento<std::string>(llamada, "ruta"),
            argumento<std::uint64_t>(llamada, "desde"), argumento<std::uint64_t>(llamada, "tam"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [est, ruta, desde, tam] = std::move(pedido).valor();
  const std::uint64_t d = desde;
  const std::uint64_t t = archivos::tam_acotado(tam);

  // Opened and checked first; the block's size is known before a byte is read.
  auto abrir = [e = std::move(est), r = std::move(ruta)] {
    return archivos::abrir_concedido(*e, r);
  };
  const auto medir = [d, t](const plataforma::ArchivoDeLectura& a) {
    const std::uint64_t tamano = a.metadatos().tamano;
    return archivos::largo_base64(tamano > d ? std::min(t, tamano - d) : 0);
  };
  auto leer = [d, t](plataforma::ArchivoDeLectura& a) { return archivos::leer_bloque(a, d, t); };
  co_return co_await archivos::abrir_reservar_y_leer(llamada, archivos::kPrefijoBloque, abrir,
                                                     medir, leer);
}

}  // namespace zavel::comandos
