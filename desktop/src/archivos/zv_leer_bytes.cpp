// `zv_leer_bytes`: a whole granted file of at most 256 MiB, as Base64.
#include "archivos/autorizadas.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/lecturas_crudas.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_leer_bytes(marco::Llamada& llamada) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();

  auto concedida = archivos::verificar_autorizada(**est, *ruta);
  if (!concedida) co_return std::move(concedida).como_error();
  // Named locals: g++ 12 destroys temporaries of a co_await operand twice.
  auto trabajo = [r = std::move(concedida).valor()] { return archivos::leer_archivo_entero(r); };
  Salida salida = co_await archivos::en_el_pool(archivos::kPrefijoArchivo, std::move(trabajo));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
