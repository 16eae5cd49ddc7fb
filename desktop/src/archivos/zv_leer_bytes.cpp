// `zv_leer_bytes`: a whole granted file of at most 256 MiB, as Base64.
#include "archivos/autorizadas.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/lecturas_crudas.hpp"
#include "archivos/reserva_de_respuesta.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_leer_bytes(marco::Llamada& llamada) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto ruta = argumento<std::string>(llamada, "ruta");
  if (!ruta) co_return std::move(ruta).como_error();

  // Opened, checked and sized first; the size is known before a byte is read.
  auto abrir = [e = std::move(est).valor(), r = std::move(ruta).valor()] {
    return archivos::abrir_para_leer_entero(*e, r);
  };
  auto abierto = co_await archivos::en_el_pool(archivos::kPrefijoArchivo, std::move(abrir));
  if (!abierto) co_return std::move(abierto).como_error();
  co_await archivos::reservar_para_base64(llamada, abierto->metadatos().tamano);
  auto leer = [a = std::move(abierto).valor()]() mutable {
    return archivos::leer_archivo_entero(a);
  };
  Salida salida = co_await archivos::en_el_pool(archivos::kPrefijoArchivo, std::move(leer));
  co_return std::move(salida);
}

}  // namespace zavel::comandos
