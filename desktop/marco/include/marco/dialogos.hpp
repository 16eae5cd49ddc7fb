// Native dialogs as the commands use them: shown on the main thread, awaited by a task without
// holding a worker.
#pragma once

#include <asio/awaitable.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace marco {

struct FiltroDeDialogo {
  std::string nombre;
  std::vector<std::string> extensiones;  // without the dot, offered in this order
};

enum class TipoDeDialogo { archivo, carpeta, destino };

struct PedidoDeDialogo {
  std::string titulo;
  std::vector<FiltroDeDialogo> filtros;
  // Save dialogs only. nullopt: none; an empty text is an empty suggestion.
  std::optional<std::string> nombre_sugerido;
};

// The user's answer: the chosen path, or nullopt when cancelled.
using AlElegir = std::function<void(std::optional<std::string>)>;

class Dialogos {
 public:
  virtual ~Dialogos() = default;
  // Shows the dialog and returns at once; `fin` is called exactly once, on whichever thread
  // the backend answers on, with the answer. The returned function closes the dialog early
  // (`fin` then gets nullopt, unless the user answered first); it may be called from any
  // thread, more than once, or not at all. Any thread.
  virtual std::function<void()> mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido,
                                        AlElegir fin) = 0;
};

// Shows the dialog and awaits the user's answer without holding a worker. When the runtime's
// stop is requested (the application is ending), the dialog is closed and the answer is
// nullopt. Call from a task; pass named arguments (see esperar_tarea_bloqueante on g++ 12).
asio::awaitable<std::optional<std::string>> elegir(Dialogos& dialogos, TipoDeDialogo tipo,
                                                   PedidoDeDialogo pedido);

}  // namespace marco
