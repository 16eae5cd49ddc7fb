// `zv_huella`: the fingerprint of one granted file.
#include "archivos/autorizadas.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/lecturas_nativas.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_huella(marco::Llamada& llamada) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();

  auto concedida = archivos::verificar_autorizada(**est, *ruta);
  if (!concedida) co_return std::move(concedida).como_error();
  // Named locals: g++ 12 destroys temporaries of a co_await operand twice.
  auto trabajo = [r = std::move(concedida).valor()] { return archivos::firmar_archivo(r); };
  Salida salida = co_await archivos::en_el_pool(archivos::kPrefijoHuella, std::move(trabajo));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
