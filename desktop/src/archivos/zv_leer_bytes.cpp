// `zv_leer_bytes`: a whole granted file of at most 256 MiB, as Base64.
#include "archivos/lecturas_crudas.hpp"
#include "archivos/sobre_una_ruta.hpp"
#include "archivos/textos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_leer_bytes(marco::Llamada& llamada) {
  return leer_ruta_concedida(llamada, archivos::kPrefijoArchivo, &archivos::leer_archivo_entero,
                             /*base64_grande=*/true);
}

}  // namespace zavel::comandos
