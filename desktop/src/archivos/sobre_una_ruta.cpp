#include "archivos/sobre_una_ruta.hpp"

#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/en_el_pool.hpp"
#include "comandos/argumentos.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> leer_ruta_concedida(marco::Llamada& llamada, std::string_view prefijo,
                                            Salida (*leer)(plataforma::ArchivoDeLectura& archivo)) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();

  // Named locals: g++ 12 destroys temporaries of a co_await operand twice.
  auto trabajo = [leer, e = std::move(est).valor(), r = std::move(ruta).valor()]() -> Salida {
    auto archivo = archivos::abrir_concedido(*e, r);
    if (!archivo) return std::move(archivo).como_error();
    return leer(*archivo);
  };
  Salida salida = co_await archivos::en_el_pool(prefijo, std::move(trabajo));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
