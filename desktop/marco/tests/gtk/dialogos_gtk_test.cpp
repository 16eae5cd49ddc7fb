// The GTK dialog service under Xvfb: the commands' awaited picks and the page's operations,
// answered by acting on the dialogs the service shows.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "gtk/gtk.dialogos.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

namespace {

namespace fs = std::filesystem;
using marco::PedidoDeDialogo;
using marco::ServicioDeDialogos;
using marco::TipoDeDialogo;

// Runs the main loop until `listo` or the time limit.
template <class F>
void girar_hasta(std::chrono::milliseconds tope, F listo) {
  // Each iteration dispatches at most one pending event without blocking. The short sleep keeps
  // the wait from spinning hot.
  const auto limite = std::chrono::steady_clock::now() + tope;
  while (!listo() && std::chrono::steady_clock::now() < limite) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
template <class F>
void girar_hasta(F listo) {
  // 20 seconds, long enough for a dialog to appear on a slow Xvfb.
  girar_hasta(std::chrono::seconds(20), std::move(listo));
}

// The visible dialog window of this type with this title, after the main loop shows it.
GtkWindow* esperar_ventana(GType tipo, const std::string& titulo,
                           std::chrono::milliseconds limite = std::chrono::seconds(20)) {
  GtkWindow* hallada = nullptr;
  girar_hasta(limite, [&] {
    // If several windows match, the last one in the list is taken. An empty title matches any
    // visible window of the type.
    GList* todas = gtk_window_list_toplevels();
    for (GList* l = todas; l != nullptr; l = l->next) {
      auto* w = GTK_WINDOW(l->data);
      const char* t = gtk_window_get_title(w);
      if (G_TYPE_CHECK_INSTANCE_TYPE(w, tipo) && gtk_widget_get_visible(GTK_WIDGET(w)) &&
          (titulo.empty() || (t != nullptr && titulo == t))) {
        hallada = w;
      }
    }
    // Frees only the list; the windows belong to GTK.
    g_list_free(todas);
    return hallada != nullptr;
  });
  return hallada;
}

// Filter names in the chooser's order, used to check that the order given in the request is kept.
std::vector<std::string> nombres_de_filtros(GtkFileChooser* selector) {
  std::vector<std::string> nombres;
  GSList* filtros = gtk_file_chooser_list_filters(selector);
  for (GSList* l = filtros; l != nullptr; l = l->next) {
    nombres.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(l->data)));
  }
  g_slist_free(filtros);
  return nombres;
}

struct DialogosGtk : ::testing::Test {
  // GTK is initialised once for the whole suite, before any dialog is created.
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  DialogosGtk() {
    std::string plantilla = (fs::temp_directory_path() / "zavel-dialogos-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the buffer is passed mutable.
    raiz = ::mkdtemp(plantilla.data());
    // One file and one folder, so the choosers have real entries to select and a folder to save
    // into.
    std::ofstream(raiz + "/datos.csv") << "a\n";
    fs::create_directory(raiz + "/carpeta");
  }
  ~DialogosGtk() override { fs::remove_all(raiz); }

  // A pick asked from another thread, as a command's task asks it; the main loop keeps
  // running here. `cerrar` receives the early close.
  std::future<std::optional<std::string>> mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido,
                                                  std::function<void()>* cerrar = nullptr) {
    // Shared, because the service copies the callback into a std::function that may outlive this
    // frame.
    auto p = std::make_shared<std::promise<std::optional<std::string>>>();
    auto f = p->get_future();
    // The call runs on a separate thread, but .get() waits for it to return before the test goes
    // on. That keeps the by-reference captures valid, and this thread can then drive the main
    // loop.
    std::async(std::launch::async, [&] {
      auto c = servicio.mostrar(tipo, std::move(pedido),
                                [p](std::optional<std::string> r) { p->set_value(std::move(r)); });
      if (cerrar) *cerrar = std::move(c);
    }).get();
    return f;
  }

  std::optional<std::string> esperar(std::future<std::optional<std::string>>& f) {
    // Polls instead of blocking, so the main loop keeps handling the dialog's events while the
    // answer is pending.
    girar_hasta([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return f.get();
  }

  // Selects a path in the chooser and gives the chooser time to load the folder.
  void seleccionar(GtkWindow* dialogo, const std::string& ruta) {
    // Choosers load folders asynchronously, so the loop runs for 600 ms before the response;
    // otherwise the selection may not be in place yet.
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialogo), ruta.c_str());
    const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    girar_hasta([&] { return std::chrono::steady_clock::now() > hasta; });
  }

  // The real GTK backend, wrapped in the same service the application uses.
  ServicioDeDialogos servicio{std::make_unique<marco::gtk::DialogosGtk>()};
  std::string raiz;
};

TEST_F(DialogosGtk, ElegirArchivoConTituloYFiltrosEnOrden) {
  // The request lists the title, then the filters in order, then the suggested name.
  auto f = mostrar(TipoDeDialogo::archivo,
                   {"Abrir datos", {{"Uno", {"csv", "tsv"}}, {"Dos", {"json"}}}, std::nullopt});
  GtkWindow* d = esperar_ventana(GTK_TYPE_FILE_CHOOSER_DIALOG, "Abrir datos");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(d)), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_EQ(nombres_de_filtros(GTK_FILE_CHOOSER(d)), (std::vector<std::string>{"Uno", "Dos"}));
  seleccionar(d, raiz + "/datos.csv");
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
  // An accepted open chooser answers with the selected file's full path.
  EXPECT_EQ(esperar(f), raiz + "/datos.csv");
}

TEST_F(DialogosGtk, CancelarDaNada) {
  auto f = mostrar(TipoDeDialogo::carpeta, {"La carpeta del proyecto", {}, std::nullopt});
  GtkWindow* d = esperar_ventana(GTK_TYPE_FILE_CHOOSER_DIALOG, "La carpeta del proyecto");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(d)),
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
  // A cancelled chooser answers nullopt rather than an empty string.
  EXPECT_EQ(esperar(f), std::nullopt);
}

TEST_F(DialogosGtk, GuardarSugiereElNombre) {
  // The third field, "plan.zavel", becomes the name pre-filled in the save chooser.
  auto f = mostrar(TipoDeDialogo::destino, {"Guardar", {}, "plan.zavel"});
  GtkWindow* d = esperar_ventana(GTK_TYPE_FILE_CHOOSER_DIALOG, "Guardar");
  ASSERT_NE(d, nullptr);
  auto* selector = GTK_FILE_CHOOSER(d);
  EXPECT_EQ(gtk_file_chooser_get_action(selector), GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(nombres_de_filtros(selector).empty());
  char* nombre = gtk_file_chooser_get_current_name(selector);
  EXPECT_STREQ(nombre, "plan.zavel");
  g_free(nombre);
  // The folder is set and loaded before accepting, so the answer is that folder joined with the
  // suggested name.
  gtk_file_chooser_set_current_folder(selector, raiz.c_str());
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  girar_hasta([&] { return std::chrono::steady_clock::now() > hasta; });
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(esperar(f), raiz + "/plan.zavel");
}

// The application's end closes an open chooser: the pick answers nullopt and the window goes.
TEST_F(DialogosGtk, CerrarAntesDeQueElUsuarioConteste) {
  std::function<void()> cerrar;
  auto f = mostrar(TipoDeDialogo::archivo, {"Abrir un plan", {}, std::nullopt}, &cerrar);
  GtkWindow* d = esperar_ventana(GTK_TYPE_FILE_CHOOSER_DIALOG, "Abrir un plan");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(cerrar);
  cerrar();
  // The second call must neither crash nor report a second answer.
  cerrar();  // twice is harmless
  EXPECT_EQ(esperar(f), std::nullopt);
  // A short wait suffices here: the window must already be gone.
  EXPECT_EQ(esperar_ventana(GTK_TYPE_FILE_CHOOSER_DIALOG, "Abrir un plan",
                            std::chrono::milliseconds(300)),
            nullptr);
}

TEST_F(DialogosGtk, OperacionesDeLaPagina) {
  marco::prueba::AplicacionDePrueba app;
  // Builds a Llamada as the page would send it: the command name, the arguments, a reply channel
  // that fills the promise, the test application and the "main" window.
  auto llamar = [&](std::string op, nlohmann::json args) {
    auto p = std::make_shared<std::promise<marco::prueba::Contestacion>>();
    servicio.atender(
        op, marco::Llamada{"plugin:dialog|" + op, std::move(args),
                           marco::Respuesta(marco::prueba::canal_de_prueba(p)), &app, "main"});
    return p->get_future();
  };
  auto listo = [](auto& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };

  // A message box: accepted with OK, refused with Cancel.
  for (auto [respuesta, esperado] :
       {std::pair{GTK_RESPONSE_OK, "true"}, std::pair{GTK_RESPONSE_CANCEL, "false"}}) {
    // The same message is answered once with OK, expecting "true", and once with Cancel, expecting
    // "false".
    auto f =
        llamar("message", {{"message", "¿Seguro?"}, {"title", "Zavel"}, {"buttons", "OkCancel"}});
    GtkWindow* d = esperar_ventana(GTK_TYPE_MESSAGE_DIALOG, "Zavel");
    ASSERT_NE(d, nullptr);
    gchar* texto = nullptr;
    g_object_get(d, "text", &texto, nullptr);
    EXPECT_STREQ(texto, "¿Seguro?");
    g_free(texto);
    gtk_dialog_response(GTK_DIALOG(d), respuesta);
    girar_hasta([&] { return listo(f); });
    auto c = f.get();
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.json, esperado);
  }

  // open: several files, then a cancelled save answers null.
  auto f = llamar("open", {{"title", "Varios"},
                           {"multiple", true},
                           {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}});
  GtkWindow* d = esperar_ventana(GTK_TYPE_FILE_CHOOSER_DIALOG, "Varios");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(nombres_de_filtros(GTK_FILE_CHOOSER(d)), std::vector<std::string>{"CSV"});
  seleccionar(d, raiz + "/datos.csv");
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
  girar_hasta([&] { return listo(f); });
  auto c = f.get();
  EXPECT_TRUE(c.ok);
  // `multiple` makes the reply an array, even for a single file.
  EXPECT_EQ(c.json, nlohmann::json::array({raiz + "/datos.csv"}).dump());

  // defaultPath points to a directory outside the test folder. Only "informe.docx" should reach
  // the chooser.
  f = llamar("save", {{"title", "Exportar"}, {"defaultPath", "/lejos/informe.docx"}});
  d = esperar_ventana(GTK_TYPE_FILE_CHOOSER_DIALOG, "Exportar");
  ASSERT_NE(d, nullptr);
  char* nombre = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(d));
  EXPECT_STREQ(nombre, "informe.docx");
  g_free(nombre);
  // Closing the window counts as cancelling, so the reply is JSON null.
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_DELETE_EVENT);
  girar_hasta([&] { return listo(f); });
  c = f.get();
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.json, "null");

  c = [&] {
    // An unknown operation is refused synchronously, so get() needs no main loop.
    auto g = llamar("prompt", nlohmann::json::object());
    return g.get();
  }();
  EXPECT_FALSE(c.ok);
  c = [&] {
    // A message box without `message` is refused before any dialog is shown.
    auto g = llamar("message", {{"title", "sin texto"}});
    return g.get();
  }();
  EXPECT_FALSE(c.ok);
}

}  // namespace
