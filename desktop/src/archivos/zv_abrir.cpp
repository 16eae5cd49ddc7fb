// `zv_abrir`: fingerprint, then stream and profile one granted delimited file, with progress.
#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/lecturas_nativas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/en_el_pool.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<ResultadoDeOrden> zv_abrir(marco::Llamada& llamada) {
  auto pedido =
      todos(estado<archivos::Autorizadas>(llamada), argumento<std::string>(llamada, "ruta"),
            opcional<std::uint64_t>(llamada, "muestraMax"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [est, ruta, muestra] = std::move(pedido).valor();

  // Progress goes to every window, so only the app is kept. The call outlives its blocking work:
  // the task awaits it.
  marco::Aplicacion* app = llamada.app;
  marco::Respuesta* respuesta = &llamada.respuesta;
  auto leer = [app, respuesta, e = std::move(est), r = std::move(ruta),
               m = muestra]() -> Resultado<std::string> {
    // The reader asks its clock after every block: when the application is ending, the
    // reading stops there instead of holding up the end for the rest of a large file.
    const nucleo::Reloj reloj = [] {
      if (marco::Runtime::global().parada_pedida()) throw marco::TareaCancelada();
      return std::chrono::steady_clock::now();
    };
    return archivos::abrir_concedido(*e, r).and_then([&](plataforma::ArchivoDeLectura archivo) {
      return archivos::abrir_delimitado(*app, archivo, m, reloj, respuesta);
    });
  };
  co_return co_await en_el_pool(archivos::kPrefijoLectura, leer);
}

}  // namespace zavel::comandos
