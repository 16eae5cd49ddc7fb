// The native dialogs on GTK: file, folder and save choosers and message boxes, shown for the
// "dialog" service (servicio_de_dialogos.hpp) and for the commands' awaited picks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "marco/constructor.hpp"
#include "servicio_de_dialogos.hpp"

namespace marco::gtk {

class DialogosGtk final : public DialogosDelBackend {
 public:
  // Any thread; shown on the main thread, which also calls `fin`.
  void mostrar_mensaje(Aplicacion& app, std::string ventana, MensajeDeDialogo mensaje,
                       std::function<void(bool aceptado)> fin) override;
  void elegir_rutas(Aplicacion& app, std::string ventana, TipoDeDialogo tipo,
                    PedidoDeDialogo pedido, bool varios,
                    std::function<void(std::vector<std::string>)> fin) override;
  // No starting folder is set; the first path is the answer; kept above a visible window.
  std::function<void()> mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido, AlElegir fin) override;
};

// For the GTK backend: the "dialog" service on GTK's dialogs. The application's dialogos() is
// the same object (dynamic_cast<Dialogos*>). Any thread.
std::unique_ptr<ServicioNativo> crear_servicio_de_dialogos();

}  // namespace marco::gtk
