// Native dialogs as the commands use them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace marco {

struct FiltroDeDialogo {
  std::string nombre;
  std::vector<std::string> extensiones;  // without the dot, offered in this order
};

struct PedidoDeDialogo {
  std::string titulo;
  std::vector<FiltroDeDialogo> filtros;
  std::string nombre_sugerido;  // empty: none
};

// Blocking picks: called from a worker thread, never the main thread; the dialog itself is
// shown on the main thread and the caller waits for the user. nullopt when cancelled.
class Dialogos {
 public:
  virtual ~Dialogos() = default;
  virtual std::optional<std::string> elegir_archivo(const PedidoDeDialogo& pedido) = 0;
  virtual std::optional<std::string> elegir_carpeta(const PedidoDeDialogo& pedido) = 0;
  virtual std::optional<std::string> elegir_destino(const PedidoDeDialogo& pedido) = 0;
};

}  // namespace marco
