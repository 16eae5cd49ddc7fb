/*
 * Shows file choosers and message boxes for the GTK backend, building each one on the main thread
 * through en_hilo_principal. Each request becomes a GtkFileChooserNative or a GtkMessageDialog
 * whose "response" signal hands the result to the caller's callback. A shared Selector lets either
 * the user's response or the close function returned by mostrar answer a chooser, and whichever
 * comes second does nothing. Filters match file extensions in any letter case.
 */
#include "gtk.dialogos.hpp"

#include <gtk/gtk.h>

#include <cassert>
#include <functional>
#include <utility>
#include <vector>

#include "gtk.enlace.hpp"

namespace marco::gtk {

namespace {

// The request copied into the main-thread task; `varios` lets the chooser return several paths.
struct Eleccion {
  TipoDeDialogo tipo = TipoDeDialogo::archivo;
  PedidoDeDialogo pedido;
  bool varios = false;
};

using AlTerminar = std::function<void(std::vector<std::string>)>;  // empty: cancelled

// "*.csv" matching any letter case, as the platform's own dialogs match extensions.
std::string patron(const std::string& extension) {
  // Each ASCII letter becomes a bracket pair and other characters are copied. For example, "csv"
  // gives "*.[cC][sS][vV]" and "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
  std::string p = "*.";
  for (char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (g_ascii_isalpha(u)) {
      p += '[';
      p += static_cast<char>(g_ascii_tolower(u));
      p += static_cast<char>(g_ascii_toupper(u));
      p += ']';
    } else {
      p += c;
    }
  }
  return p;
}

// A visible window of ours to keep the dialog above, or null.
GtkWindow* ventana_visible() {
  GtkWindow* elegida = nullptr;
  GList* todas = gtk_window_list_toplevels();
  for (GList* l = todas; l != nullptr; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(w)) || GTK_IS_DIALOG(w)) continue;
    if (gtk_window_get_window_type(w) != GTK_WINDOW_TOPLEVEL) continue;
    // The first visible toplevel is taken unless an active one follows, so an active window wins.
    // Dialogs and non-toplevel windows are skipped, and null comes back when none is visible.
    if (elegida == nullptr || gtk_window_is_active(w)) elegida = w;
  }
  g_list_free(todas);
  return elegida;
}

// One open chooser. Whichever comes first, the user's response or an early close, answers.
struct Selector {
  GtkFileChooserNative* dialogo = nullptr;  // our reference, until answered
  AlTerminar fin;

  // Main thread only.
  void terminar(std::vector<std::string> rutas) {
    // The callback runs at most once: a response after an early close, or a close after a
    // response, finds `fin` empty and returns.
    if (!fin) return;
    auto f = std::move(fin);
    // `fin` is cleared before the callback runs, so a terminar reached from inside that callback
    // also returns at once.
    fin = nullptr;
    if (dialogo != nullptr) {
      gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialogo));
      // A response emission holds its own reference until its handler returns.
      g_object_unref(std::exchange(dialogo, nullptr));
    }
    f(std::move(rutas));
  }
};

void al_responder(GtkNativeDialog* dialogo, gint respuesta, gpointer datos) {
  // Copied so the Selector stays alive for the whole call, even if the closure's own copy is
  // released meanwhile.
  auto s = *static_cast<std::shared_ptr<Selector>*>(datos);
  std::vector<std::string> rutas;
  // Any other response, such as cancel or closing the chooser, leaves the list empty, which
  // callers read as cancelled. Each filename is the caller's to free.
  if (respuesta == GTK_RESPONSE_ACCEPT) {
    GSList* lista = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialogo));
    for (GSList* l = lista; l != nullptr; l = l->next) {
      rutas.emplace_back(static_cast<const char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(lista);
  }
  s->terminar(std::move(rutas));
}

// Main thread only. With no portal, the native chooser is a GtkFileChooserDialog.
std::shared_ptr<Selector> mostrar_selector(const Eleccion& e, GtkWindow* padre, AlTerminar fin) {
  // `destino` opens a save chooser, `carpeta` a folder chooser, and every other type an open
  // chooser.
  const auto accion = e.tipo == TipoDeDialogo::carpeta   ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                      : e.tipo == TipoDeDialogo::destino ? GTK_FILE_CHOOSER_ACTION_SAVE
                                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialogo =
      gtk_file_chooser_native_new(e.pedido.titulo.c_str(), padre, accion, nullptr, nullptr);
  auto* selector = GTK_FILE_CHOOSER(dialogo);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialogo), TRUE);
  // Local only, so the chooser returns filesystem paths rather than remote URIs.
  gtk_file_chooser_set_local_only(selector, TRUE);
  gtk_file_chooser_set_select_multiple(selector, e.varios ? TRUE : FALSE);
  for (const auto& f : e.pedido.filtros) {
    GtkFileFilter* filtro = gtk_file_filter_new();
    gtk_file_filter_set_name(filtro, f.nombre.c_str());
    for (const auto& ext : f.extensiones) gtk_file_filter_add_pattern(filtro, patron(ext).c_str());
    gtk_file_chooser_add_filter(selector, filtro);  // takes the floating reference
  }
  if (e.tipo == TipoDeDialogo::destino) {
    gtk_file_chooser_set_do_overwrite_confirmation(selector, TRUE);
    // An empty suggestion is passed on as such: it clears the name field.
    if (e.pedido.nombre_sugerido) {
      gtk_file_chooser_set_current_name(selector, e.pedido.nombre_sugerido->c_str());
    }
  }
  auto s = std::make_shared<Selector>();
  // The Selector is held by the signal's data, deleted with the closure, and by the pointer
  // returned here.
  s->dialogo = dialogo;
  s->fin = std::move(fin);
  g_signal_connect_data(
      dialogo, "response", G_CALLBACK(al_responder), new std::shared_ptr<Selector>(s),
      [](gpointer datos, GClosure*) { delete static_cast<std::shared_ptr<Selector>*>(datos); },
      static_cast<GConnectFlags>(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialogo));
  return s;
}

struct Mensaje {
  std::function<void(bool aceptado)> fin;
};

// Main thread only.
void mostrar_caja_de_mensaje(GtkWindow* padre, const std::string& titulo, const std::string& texto,
                             GtkMessageType tipo, GtkButtonsType botones,
                             std::function<void(bool aceptado)> fin) {
  // Modal, and destroyed along with its parent window.
  GtkWidget* dialogo = gtk_message_dialog_new(
      padre, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), tipo,
      botones, "%s", texto.c_str());
  // Without a title of its own the box carries its window's, as the page's alert does.
  const char* propio = padre != nullptr ? gtk_window_get_title(padre) : nullptr;
  if (!titulo.empty()) {
    gtk_window_set_title(GTK_WINDOW(dialogo), titulo.c_str());
  } else if (propio != nullptr) {
    gtk_window_set_title(GTK_WINDOW(dialogo), propio);
  }
  // Taken back by the response handler; the box is destroyed before `fin` runs.
  auto* m = new Mensaje{std::move(fin)};
  g_signal_connect(dialogo, "response",
                   G_CALLBACK(+[](GtkDialog* d, gint respuesta, gpointer datos) {
                     std::unique_ptr<Mensaje> m(static_cast<Mensaje*>(datos));
                     // Only OK and Yes count as accepted. Cancel, No or closing the box gives
                     // false.
                     const bool si = respuesta == GTK_RESPONSE_OK || respuesta == GTK_RESPONSE_YES;
                     gtk_widget_destroy(GTK_WIDGET(d));
                     m->fin(si);
                   }),
                   m);
  gtk_widget_show(dialogo);
}

}  // namespace

void DialogosGtk::mostrar_mensaje(Aplicacion& app, std::string ventana, MensajeDeDialogo m,
                                  std::function<void(bool aceptado)> fin) {
  // Every message type other than error and warning shows as information.
  const GtkMessageType tipo = m.tipo == MensajeDeDialogo::Tipo::error   ? GTK_MESSAGE_ERROR
                              : m.tipo == MensajeDeDialogo::Tipo::aviso ? GTK_MESSAGE_WARNING
                                                                        : GTK_MESSAGE_INFO;
  const GtkButtonsType botones =
      m.botones == MensajeDeDialogo::Botones::ok_cancelar ? GTK_BUTTONS_OK_CANCEL
      : m.botones == MensajeDeDialogo::Botones::si_no     ? GTK_BUTTONS_YES_NO
                                                          : GTK_BUTTONS_OK;
  // `app` is captured by reference, so it must outlive the queued task.
  en_hilo_principal([&app, ventana = std::move(ventana), m = std::move(m), tipo, botones,
                     fin = std::move(fin)]() mutable {
    mostrar_caja_de_mensaje(ventana_nativa(app, ventana), m.titulo, m.texto, tipo, botones,
                            std::move(fin));
  });
}

void DialogosGtk::elegir_rutas(Aplicacion& app, std::string ventana, TipoDeDialogo tipo,
                               PedidoDeDialogo pedido, bool varios,
                               std::function<void(std::vector<std::string>)> fin) {
  // The returned Selector is dropped here; the response handler's reference keeps it alive until
  // the user answers.
  en_hilo_principal(
      [&app, ventana = std::move(ventana), e = Eleccion{tipo, std::move(pedido), varios},
       fin = std::move(fin)] { mostrar_selector(e, ventana_nativa(app, ventana), fin); });
}

std::function<void()> DialogosGtk::mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido,
                                           AlElegir fin) {
  // A single path: `varios` is false.
  Eleccion e{tipo, std::move(pedido), false};
  // Set on the main thread once shown; only the main thread touches it.
  auto abierto = std::make_shared<std::shared_ptr<Selector>>();
  // If the close function runs on the main thread before the chooser is shown, the task sees this
  // flag, answers with no path and never shows the chooser.
  auto cerrado = std::make_shared<bool>(false);
  en_hilo_principal([abierto, cerrado, e = std::move(e), fin = std::move(fin)]() mutable {
    if (*cerrado) {
      fin(std::nullopt);
      return;
    }
    *abierto = mostrar_selector(e, ventana_visible(), [fin](std::vector<std::string> rutas) {
      if (rutas.empty()) {
        fin(std::nullopt);
      } else {
        // An answer holds a single path because the chooser was built without multiple selection.
        fin(std::move(rutas.front()));
      }
    });
  });
  return [abierto, cerrado] {
    en_hilo_principal([abierto, cerrado] {
      *cerrado = true;
      // exchange empties the slot, so a second close does nothing. terminar answers with an empty
      // list, which reaches the caller as std::nullopt.
      if (auto s = std::exchange(*abierto, nullptr)) s->terminar({});
    });
  };
}

// The GTK dialogs are wrapped in the generic dialog service.
std::unique_ptr<ServicioNativo> crear_servicio_de_dialogos() {
  return std::make_unique<ServicioDeDialogos>(std::make_unique<DialogosGtk>());
}

}  // namespace marco::gtk
