/*
 * Runs a file command that takes one granted path. It reads the grants and the "ruta" argument,
 * checks the path, and when asked awaits room for a Base64 reply. It then runs leer on the checked
 * path in the blocking pool. A failure before the pool returns its error directly.
 */
#include "archivos/sobre_una_ruta.hpp"

#include "archivos/autorizadas.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/reserva_de_respuesta.hpp"
#include "comandos/argumentos.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> leer_ruta_concedida(marco::Llamada& llamada, std::string_view prefijo,
                                            Salida (*leer)(const std::string& ruta),
                                            bool base64_grande) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();

  auto concedida = archivos::verificar_autorizada(**est, *ruta);
  if (!concedida) co_return std::move(concedida).como_error();
  if (base64_grande) co_await archivos::reservar_para_base64(llamada, concedida.valor());
  // Named locals: g++ 12 destroys temporaries of a co_await operand twice.
  auto trabajo = [leer, r = std::move(concedida).valor()] { return leer(r); };
  Salida salida = co_await archivos::en_el_pool(prefijo, std::move(trabajo));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
