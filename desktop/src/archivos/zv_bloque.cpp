// `zv_bloque`: one block of a granted file at an offset, as Base64.
#include <algorithm>

#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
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

  // Opened and checked first; the block's size is known before a byte is read. Named locals:
  // g++ 12 destroys temporaries of a co_await operand twice.
  auto abrir = [e = std::move(est).valor(), r = std::move(ruta).valor()] {
    return archivos::abrir_concedido(*e, r);
  };
  auto abierto = co_await archivos::en_el_pool(archivos::kPrefijoBloque, std::move(abrir));
  if (!abierto) co_return std::move(abierto).como_error();
  const std::uint64_t t = archivos::tam_acotado(*tam);
  const std::uint64_t tamano = abierto->metadatos().tamano;
  co_await archivos::reservar_para_base64(llamada,
                                          tamano > *desde ? std::min(t, tamano - *desde) : 0);
  auto trabajo = [a = std::move(abierto).valor(), d = *desde, t]() mutable {
    return archivos::leer_bloque(a, d, t);
  };
  Salida salida = co_await archivos::en_el_pool(archivos::kPrefijoBloque, std::move(trabajo));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
