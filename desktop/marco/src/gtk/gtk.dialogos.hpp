// The native-dialog service "dialog" on GTK: file, folder and save pickers and message boxes,
// for the page's framework operations and for the commands' awaited picks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "marco/constructor.hpp"
#include "marco/dialogos.hpp"

namespace marco::gtk {

// Operations, answered through the call's reply (a cancelled dialog answers null):
//   message {message, title?, kind?: "info"|"warning"|"error", buttons?: "Ok"|"OkCancel"|"YesNo"}
//     -> true when the user accepted (Ok, Yes), false otherwise. Serves alert, ask and confirm.
//   open {title?, filters?: [{name, extensions}], multiple?: bool, directory?: bool}
//     -> the chosen path, a list of paths when `multiple`, or null.
//   save {title?, filters?, defaultPath?} -> the chosen path, or null. Only the last component
//     of `defaultPath` is used, as the suggested name.
// Any other operation is refused with an error that names it.
class ServicioDeDialogos final : public ServicioNativo, public Dialogos {
 public:
  std::string_view nombre() const override { return "dialog"; }
  // Any thread; the dialog is shown on the main thread and the reply sent when it closes.
  void atender(std::string_view operacion, Llamada llamada) override;

  // Any thread: the chooser is shown by the main thread, which also calls `fin`. No starting
  // folder is set; the first path is the answer.
  std::function<void()> mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido, AlElegir fin) override;
};

// For the GTK backend: the "dialog" service. The application's dialogos() is the same object
// (dynamic_cast<Dialogos*>). Any thread.
std::unique_ptr<ServicioNativo> crear_servicio_de_dialogos();

}  // namespace marco::gtk
