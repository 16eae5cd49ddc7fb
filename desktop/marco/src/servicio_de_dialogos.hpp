// The native-dialog service "dialog": the page's operations are read here, the backend shows
// the dialogs. Internal to the framework; backend-neutral.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "marco/aplicacion.hpp"
#include "marco/constructor.hpp"
#include "marco/dialogos.hpp"

namespace marco {

struct MensajeDeDialogo {
  enum class Tipo { info, aviso, error };
  enum class Botones { ok, ok_cancelar, si_no };
  std::string titulo;  // empty: the window's own
  std::string texto;
  Tipo tipo = Tipo::info;
  Botones botones = Botones::ok;
};

// What a backend shows. Any thread: the dialog is shown on the backend's main thread, and
// `fin` is called there once.
class DialogosDelBackend : public Dialogos {
 public:
  // A message box over the window; `fin(true)` when the user accepted (Ok, Yes).
  virtual void mostrar_mensaje(Aplicacion& app, std::string ventana, MensajeDeDialogo mensaje,
                               std::function<void(bool aceptado)> fin) = 0;
  // A chooser over the window; `fin` gets the chosen paths, none when cancelled.
  virtual void elegir_rutas(Aplicacion& app, std::string ventana, TipoDeDialogo tipo,
                            PedidoDeDialogo pedido, bool varios,
                            std::function<void(std::vector<std::string>)> fin) = 0;
};

// Operations, answered through the call's reply (a cancelled dialog answers null):
//   message {message, title?, kind?: "info"|"warning"|"error", buttons?: "Ok"|"OkCancel"|"YesNo"}
//     -> true when the user accepted (Ok, Yes), false otherwise. Serves alert, ask and confirm.
//   open {title?, filters?: [{name, extensions}], multiple?: bool, directory?: bool}
//     -> the chosen path, a list of paths when `multiple`, or null.
//   save {title?, filters?, defaultPath?} -> the chosen path, or null. Only the last component
//     of `defaultPath` is used, as the suggested name.
// Any other operation is refused with an error that names it. The commands' picks
// (Dialogos::mostrar) go to the backend as they are. Any thread.
class ServicioDeDialogos final : public ServicioNativo, public Dialogos {
 public:
  explicit ServicioDeDialogos(std::unique_ptr<DialogosDelBackend> backend);
  std::string_view nombre() const override { return "dialog"; }
  void atender(std::string_view operacion, Llamada llamada) override;
  std::function<void()> mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido, AlElegir fin) override;

 private:
  std::unique_ptr<DialogosDelBackend> backend_;
};

}  // namespace marco
