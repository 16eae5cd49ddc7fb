// `zv_huella`: the fingerprint of one granted file; a blocking command.
#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/lecturas_nativas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/en_el_pool.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

ResultadoDeOrden zv_huella(marco::Llamada& llamada) {
  auto pedido =
      todos(estado<archivos::Autorizadas>(llamada), argumento<std::string>(llamada, "ruta"));
  if (!pedido) return std::move(pedido).como_error();
  auto [est, ruta] = std::move(pedido).valor();

  // The path opened once and checked by what was opened, then that same file read.
  auto firmar = [e = std::move(est), r = std::move(ruta)] {
    return archivos::abrir_concedido(*e, r).and_then(
        [](plataforma::ArchivoDeLectura archivo) { return archivos::firmar_archivo(archivo); });
  };
  return en_este_hilo(archivos::kPrefijoHuella, firmar);
}

}  // namespace zavel::comandos
