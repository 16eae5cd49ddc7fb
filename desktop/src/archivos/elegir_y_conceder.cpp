/*
 * Shows a picker and, when the user chose something, grants its text form on the blocking pool.
 * The path goes back exactly as chosen.
 */
#include "archivos/elegir_y_conceder.hpp"

#include "archivos/autorizadas.hpp"
#include "archivos/ruta_como_texto.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/en_el_pool.hpp"

namespace zavel::archivos {

asio::awaitable<Resultado<std::optional<std::string>>> elegir_y_conceder(
    marco::Llamada& llamada, marco::TipoDeDialogo tipo, marco::PedidoDeDialogo& pedido) {
  auto dialogo = marco::elegir(llamada.app->dialogos(), tipo, std::move(pedido));
  std::optional<std::string> elegida = co_await std::move(dialogo);
  // A cancelled dialog ends here, before the grant set is looked up.
  if (!elegida) co_return std::optional<std::string>();
  auto est = comandos::estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto conceder = [a = std::move(est).valor(), texto = ruta_como_texto(*elegida)] {
    autorizar(*a, texto);
    return Resultado<void>();
  };
  // Empty prefix: a failed task reports only the runtime's description.
  auto concedida = co_await comandos::en_el_pool("", conceder);
  if (!concedida) co_return std::move(concedida).como_error();
  co_return elegida;
}

}  // namespace zavel::archivos
