// The pickers' common step: the user chooses in a dialog, and what was chosen is granted.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>

#include "marco/dialogos.hpp"
#include "marco/llamada.hpp"
#include "zavel/resultado.hpp"

namespace zavel::archivos {

// Shows the dialog (`pedido`, a named local moved from: see comandos::en_el_pool), awaited without
// holding a worker while the user chooses; nullopt when the user cancels. Then the grant set
// (checked only once there is something to grant), and the chosen path's text form granted on the
// blocking pool, since the grant asks the file system for the canonical form. Gives the path
// exactly as chosen. Call from a command's task.
asio::awaitable<Resultado<std::optional<std::string>>> elegir_y_conceder(
    marco::Llamada& llamada, marco::TipoDeDialogo tipo, marco::PedidoDeDialogo& pedido);

}  // namespace zavel::archivos
