// The process-control service.
#include "marco/servicios.hpp"

#include <gtest/gtest.h>

#include <future>

#include "marco/prueba/aplicacion_de_prueba.hpp"
#include "servicio_de_dialogos.hpp"

namespace {

using marco::Llamada;
using marco::prueba::AplicacionDePrueba;
using marco::prueba::Contestacion;

// Runs one call through a service and blocks until it answers: the command name is "plugin:" plus
// the service name, "|" and the operation, and the reply's test channel fulfils the shared
// promise. If the service never answers, f.get() waits forever.
Contestacion atender(marco::ServicioNativo& s, AplicacionDePrueba& app, std::string_view op,
                     nlohmann::json args) {
  auto p = std::make_shared<std::promise<Contestacion>>();
  auto f = p->get_future();
  s.atender(op,
            Llamada{"plugin:" + std::string(s.nombre()) + "|" + std::string(op), std::move(args),
                    marco::Respuesta(marco::prueba::canal_de_prueba(p)), &app, "main"});
  return f.get();
}

TEST(ServicioDeProceso, SalirConElCodigoDeLaPagina) {
  auto s = marco::crear_servicio_de_proceso();
  EXPECT_EQ(s->nombre(), "process");
  struct Caso {
    nlohmann::json args;
    bool ok;
    std::optional<int> codigo;
  };
  // Each case gives the page's arguments, whether the call succeeds and the exit code left on the
  // app; no code means the app was never told to exit.
  const std::vector<Caso> casos = {
      {{{"code", 3}}, true, 3},
      {{{"code", -2}}, true, -2},
      {nlohmann::json::object(), true, 0},
      {{{"code", 1.5}}, false, std::nullopt},
      {{{"code", 4294967296LL}}, false, std::nullopt},
  };
  for (const auto& caso : casos) {
    // A fresh app per case, so the exit code seen is only this call's.
    AplicacionDePrueba app;
    auto c = atender(*s, app, "exit", caso.args);
    EXPECT_EQ(c.ok, caso.ok) << caso.args.dump();
    EXPECT_EQ(app.codigo_de_salida(), caso.codigo) << caso.args.dump();
  }
}

TEST(ServicioDeProceso, ReiniciarTerminaElBucleYQuedaAnotado) {
  auto s = marco::crear_servicio_de_proceso();
  AplicacionDePrueba app;
  EXPECT_FALSE(marco::reinicio_pedido());
  // With no restart asked for, reiniciar_si_se_pidio has nothing to do and reports true.
  EXPECT_TRUE(marco::reiniciar_si_se_pidio());  // nothing asked: nothing done
  // A restart ends the app's loop with code 0 and leaves the request readable through
  // reinicio_pedido.
  auto c = atender(*s, app, "restart", nlohmann::json::object());
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(app.codigo_de_salida(), 0);
  EXPECT_TRUE(marco::reinicio_pedido());

  // An operation the service lacks fails with a sentence naming it as "process.kill".
  c = atender(*s, app, "kill", nlohmann::json::object());
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "process.kill is not an operation of the process service");
}

}  // namespace

namespace {

// Records what the dialog service asked the backend to show; the user always cancels.
class DialogosAnotados : public marco::DialogosDelBackend {
 public:
  // Answers at once with false, the answer a cancelled message gives, which the service returns to
  // the page as JSON "false".
  void mostrar_mensaje(marco::Aplicacion&, std::string, marco::MensajeDeDialogo m,
                       std::function<void(bool)> fin) override {
    mensajes.push_back(m);
    fin(false);
  }
  void elegir_rutas(marco::Aplicacion&, std::string, marco::TipoDeDialogo tipo,
                    marco::PedidoDeDialogo pedido, bool varios,
                    std::function<void(std::vector<std::string>)> fin) override {
    elegidos.push_back({tipo, std::move(pedido), varios});
    // An empty list of paths stands for a cancelled choice.
    fin({});
  }
  std::function<void()> mostrar(marco::TipoDeDialogo, marco::PedidoDeDialogo,
                                marco::AlElegir fin) override {
    // Answers with no choice and hands back a function that does nothing.
    fin(std::nullopt);
    return [] {};
  }
  struct Eleccion {
    marco::TipoDeDialogo tipo;
    marco::PedidoDeDialogo pedido;
    bool varios;
  };
  std::vector<marco::MensajeDeDialogo> mensajes;
  std::vector<Eleccion> elegidos;
};

// The page's arguments are read before anything is shown; when several are wrong, the last
// key's error is the one the page gets.
TEST(ServicioDeDialogos, ArgumentosDeLaPagina) {
  auto propios = std::make_unique<DialogosAnotados>();
  // The reference is taken before ownership moves into the service, so the test can read what the
  // backend recorded while `s` lives.
  auto& anotados = *propios;
  marco::ServicioDeDialogos s(std::move(propios));
  AplicacionDePrueba app;
  struct Caso {
    std::string op;
    nlohmann::json args;
    std::string error;
  };
  const std::vector<Caso> casos = {
      {"message", nlohmann::json::object(),
       "invalid args for dialog|message: `message` is required"},
      {"message", {{"message", 3}}, "invalid args for dialog|message: `message` must be a string"},
      {"message",
       {{"message", 3}, {"title", false}},
       "invalid args for dialog|message: `title` must be a string"},
      {"open", {{"multiple", "si"}}, "invalid args for dialog|open: `multiple` must be a boolean"},
      {"open", {{"filters", "csv"}}, "invalid args for dialog|open: `filters` must be a list"},
      {"open",
       {{"filters", {{{"name", "CSV"}}}}},
       "invalid args for dialog|open: each of `filters` must be {name, extensions}"},
      {"save",
       {{"filters", {{{"name", "CSV"}, {"extensions", {1}}}}}, {"defaultPath", 2}},
       "invalid args for dialog|save: `defaultPath` must be a string"},
      {"save",
       {{"filters", {{{"name", "CSV"}, {"extensions", {1}}}}}},
       "invalid args for dialog|save: `extensions` must hold strings"},
      {"prompt", nlohmann::json::object(),
       "dialog.prompt is not an operation of this dialog service"},
  };
  for (const auto& c : casos) {
    auto r = atender(s, app, c.op, c.args);
    EXPECT_FALSE(r.ok) << c.args.dump();
    EXPECT_EQ(r.texto(), c.error) << c.args.dump();
  }
  // None of the refused calls reached the backend: arguments are checked before anything is shown.
  EXPECT_TRUE(anotados.mensajes.empty());
  EXPECT_TRUE(anotados.elegidos.empty());

  // A null title is taken as absent; "warning" maps to Tipo::aviso and "YesNo" to Botones::si_no.
  auto r = atender(
      s, app, "message",
      {{"message", "¿Seguro?"}, {"kind", "warning"}, {"buttons", "YesNo"}, {"title", nullptr}});
  EXPECT_EQ(r.json, "false");
  ASSERT_EQ(anotados.mensajes.size(), 1u);
  EXPECT_EQ(anotados.mensajes[0].texto, "¿Seguro?");
  EXPECT_EQ(anotados.mensajes[0].tipo, marco::MensajeDeDialogo::Tipo::aviso);
  EXPECT_EQ(anotados.mensajes[0].botones, marco::MensajeDeDialogo::Botones::si_no);

  // The cancelled save comes back as JSON "null"; the backend is given only the file name of
  // defaultPath as the suggested name.
  r = atender(s, app, "save", {{"title", "Exportar"}, {"defaultPath", "/lejos/informe.docx"}});
  EXPECT_EQ(r.json, "null");
  // `directory` turns the open into a folder choice and `multiple` sets varios; this call's reply
  // is not checked.
  r = atender(s, app, "open", {{"directory", true}, {"multiple", true}});
  ASSERT_EQ(anotados.elegidos.size(), 2u);
  EXPECT_EQ(anotados.elegidos[0].tipo, marco::TipoDeDialogo::destino);
  EXPECT_EQ(anotados.elegidos[0].pedido.titulo, "Exportar");
  EXPECT_EQ(anotados.elegidos[0].pedido.nombre_sugerido, "informe.docx");
  EXPECT_EQ(anotados.elegidos[1].tipo, marco::TipoDeDialogo::carpeta);
  EXPECT_TRUE(anotados.elegidos[1].varios);
}

}  // namespace
