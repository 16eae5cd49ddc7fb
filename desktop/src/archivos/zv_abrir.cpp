// `zv_abrir`: fingerprint, then stream and profile one granted delimited file, with progress.
#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/lecturas_nativas.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_abrir(marco::Llamada& llamada) {
  // The calling window comes first; progress goes to every window, so only the app is kept.
  marco::Aplicacion* app = llamada.app;
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();
  auto muestra = opcional<std::uint64_t>(llamada, "muestraMax");
  if (!muestra) co_return std::move(muestra).como_error();

  // The call outlives its blocking work: the task awaits it.
  marco::Respuesta* respuesta = &llamada.respuesta;
  // Named locals: g++ 12 destroys temporaries of a co_await operand twice.
  auto trabajo = [app, respuesta, e = std::move(est).valor(), r = std::move(ruta).valor(),
                  m = *muestra]() -> Resultado<std::string> {
    auto archivo = archivos::abrir_concedido(*e, r);
    if (!archivo) return std::move(archivo).como_error();
    // The reader asks its clock after every block: when the application is ending, the
    // reading stops there instead of holding up the end for the rest of a large file.
    const nucleo::Reloj reloj = [] {
      if (marco::Runtime::global().parada_pedida()) throw marco::TareaCancelada();
      return std::chrono::steady_clock::now();
    };
    return archivos::abrir_delimitado(*app, *archivo, m, reloj, respuesta);
  };
  Salida salida = co_await archivos::en_el_pool(archivos::kPrefijoLectura, std::move(trabajo));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
