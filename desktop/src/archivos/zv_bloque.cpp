// `zv_bloque`: one block of a granted file at an offset, as Base64.
#include "archivos/autorizadas.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/lecturas_crudas.hpp"
#include "archivos/reserva_de_respuesta.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_bloque(marco::Llamada& llamada) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();
  auto desde = argumento<std::uint64_t>(llamada, "desde");
  if (!desde) co_return std::move(desde).como_error();
  auto tam = argumento<std::uint64_t>(llamada, "tam");
  if (!tam) co_return std::move(tam).como_error();

  auto concedida = archivos::verificar_autorizada(**est, *ruta);
  if (!concedida) co_return std::move(concedida).como_error();
  co_await archivos::reservar_para_base64(llamada, concedida.valor(), *desde,
                                          archivos::tam_acotado(*tam));
  // Named locals: g++ 12 destroys temporaries of a co_await operand twice.
  auto trabajo = [r = std::move(concedida).valor(), d = *desde, t = archivos::tam_acotado(*tam)] {
    return archivos::leer_bloque(r, d, t);
  };
  Salida salida = co_await archivos::en_el_pool(archivos::kPrefijoBloque, std::move(trabajo));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
