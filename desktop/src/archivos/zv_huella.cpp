// `zv_huella`: the fingerprint of one granted file.
#include "archivos/lecturas_nativas.hpp"
#include "archivos/sobre_una_ruta.hpp"
#include "archivos/textos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

asio::awaitable<Salida> zv_huella(marco::Llamada& llamada) {
  return leer_ruta_concedida(llamada, archivos::kPrefijoHuella, &archivos::firmar_archivo);
}

}  // namespace zavel::comandos
