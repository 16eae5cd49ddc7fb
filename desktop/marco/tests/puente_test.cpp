#include "puente.hpp"

#include <gtest/gtest.h>

#include <future>

#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::Carga;
using marco::MensajeDePagina;
using marco::Puente;
using nlohmann::json;

namespace {

// The key the Puente is built with; callers must present exactly this string.
const std::string kLlave(64, 'a');

using Resultado = marco::prueba::Contestacion;

// Only window main has a title. alternar_herramientas reports herramientas, and enviar_evento
// records window, event and payload joined by spaces.
class Ventanas : public marco::VentanasDelPuente {
 public:
  std::optional<std::string> titulo(std::string_view v) override {
    if (v == "main") return std::string("Zavel");
    return std::nullopt;
  }
  bool alternar_herramientas(std::string_view) override { return herramientas; }
  void enviar_evento(std::string_view v, std::string_view e, const std::string& p) override {
    enviados.push_back(std::string(v) + " " + std::string(e) + " " + p);
  }
  std::string version_del_motor() override { return "2.50.6"; }
  bool herramientas = false;
  std::vector<std::string> enviados;
};

// Records the operation it is handed and answers "servido"; the tests expect the part after
// plugin:dialog|.
class Servicio : public marco::ServicioNativo {
 public:
  std::string_view nombre() const override { return "dialog"; }
  void atender(std::string_view op, marco::Llamada l) override {
    operaciones.push_back(std::string(op));
    l.respuesta.ok(json("servido"));
  }
  std::vector<std::string> operaciones;
};

struct PuenteDePrueba : ::testing::Test {
  PuenteDePrueba() {
    for (auto k : {"plugin:window|title", "plugin:window|is_focused", "plugin:app|version",
                   "plugin:app|name", "plugin:app|identifier", "plugin:app|framework_version",
                   "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
                   "plugin:event|emit_to", "plugin:dialog|message", "plugin:updater|check",
                   "plugin:webview|internal_toggle_devtools"}) {
      // An empty Concesion is enough: the fixture's permission check only looks for the key in
      // permitidas.
      descripcion.permisos.permitidas[k] = {marco::Concesion{}};
    }
    descripcion.configuracion.version = "1.0.18";
    descripcion.configuracion.nombre_del_producto = "Zavel";
    descripcion.configuracion.identificador = "com.zavel.escritorio";
  }

  // Built on first use, after the constructor has filled descripcion, and kept for the whole test
  // so listeners persist between calls.
  Puente& puente() {
    if (!puente_) {
      puente_ = std::make_unique<Puente>(
          kLlave, descripcion, app, ventanas, std::vector<marco::ServicioNativo*>{&servicio},
          [this](marco::Llamada&& l) {
            ordenes.push_back(l.orden);
            // Returning false tells the bridge no such command exists, which it answers with a
            // not-found error.
            if (l.orden != "zv_info") return false;
            // Byte arguments answer with their count, so {1,2,3} gives 3 and shows they arrived as
            // bytes.
            if (auto* b = std::get_if<std::vector<std::uint8_t>>(&l.argumentos)) {
              l.respuesta.ok(json(b->size()));
            } else {
              l.respuesta.ok(json::object({{"so", "linux"}}));
            }
            return true;
          },
          [this](const marco::ConjuntoDePermisos& p, std::string_view clave,
                 const marco::Llamante& l) {
            // Records every key looked up, then admits only own content in window main with a key
            // present in the set.
            consultadas.push_back(std::string(clave));
            return l.contenido_propio && l.ventana == "main" &&
                   p.permitidas.count(std::string(clave));
          });
    }
    return *puente_;
  }

  Resultado llamar(std::optional<std::string> llave, std::string orden, Carga args = json::object(),
                   std::string ventana = "main", bool propio = true) {
    auto p = std::make_shared<std::promise<Resultado>>();
    auto f = p->get_future();
    puente().atender(MensajeDePagina{std::move(llave), std::move(orden), std::move(args)},
                     marco::Respuesta(marco::prueba::canal_de_prueba(p)), ventana, propio);
    // Zero wait: each reply tested here must be set by the time atender returns, so a deferred
    // answer fails here instead of blocking in get.
    EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    return f.get();
  }

  marco::DescripcionDeAplicacion descripcion;
  marco::prueba::AplicacionDePrueba app;
  Ventanas ventanas;
  Servicio servicio;
  std::vector<std::string> ordenes;
  std::vector<std::string> consultadas;
  std::unique_ptr<Puente> puente_;
};

// Absent, empty, one short, other letters, one too long or upper case: the key must match byte for
// byte. A wrong key gets texto_llave_invalida before the dispatcher, any service or the permission
// check sees the call.
TEST_F(PuenteDePrueba, SinLaLlaveNadaLlegaAlDespachadorNiALosServicios) {
  const std::vector<std::optional<std::string>> llaves = {
      std::nullopt,         std::string(), std::string(63, 'a'),
      std::string(64, 'b'), kLlave + "a",  std::string(64, 'A')};
  for (const auto& llave : llaves) {
    for (std::string orden : {"zv_info", "plugin:dialog|message", "plugin:window|title"}) {
      auto r = llamar(llave, orden);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.json, marco::como_cadena_json(Puente::texto_llave_invalida(orden)));
    }
  }
  EXPECT_TRUE(ordenes.empty());
  EXPECT_TRUE(servicio.operaciones.empty());
  EXPECT_TRUE(consultadas.empty());
}

TEST_F(PuenteDePrueba, OrdenesDeLaAplicacion) {
  auto r = llamar(kLlave, "zv_info");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.json, R"({"so":"linux"})");
  // Not looked up in the set when the call comes from the application's own content.
  EXPECT_TRUE(consultadas.empty());

  r = llamar(kLlave, "zv_nada");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("Command zv_nada not found")");

  // From other content they are looked up, refused, and never dispatched.
  ordenes.clear();
  // From other content the check runs and refuses, since the fixture admits own content only.
  r = llamar(kLlave, "zv_info", json::object(), "main", false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, marco::como_cadena_json(marco::texto_operacion_no_permitida("zv_info")));
  EXPECT_TRUE(ordenes.empty());

  // Raw bytes reach the handler as bytes.
  r = llamar(kLlave, "zv_info", std::vector<std::uint8_t>{1, 2, 3});
  // Three raw bytes reach the dispatcher unchanged and answer 3.
  EXPECT_EQ(r.json, "3");
}

TEST_F(PuenteDePrueba, OperacionesDelMarco) {
  struct Caso {
    std::string orden;
    json args;
    bool ok;
    std::string texto;
  };
  // title comes from Ventanas::titulo and framework_version from version_del_motor. version, name
  // and identifier come from descripcion.configuracion.
  const std::vector<Caso> casos = {
      {"plugin:window|title", json::object(), true, R"("Zavel")"},
      {"plugin:app|version", json::object(), true, R"("1.0.18")"},
      {"plugin:app|name", json::object(), true, R"("Zavel")"},
      {"plugin:app|identifier", json::object(), true, R"("com.zavel.escritorio")"},
      {"plugin:app|framework_version", json::object(), true, R"("2.50.6")"},
      {"plugin:dialog|message", {{"message", "hola"}}, true, R"("servido")"},
      // Refused by the set: the operation does not run.
      {"plugin:window|set_title",
       {{"title", "x"}},
       false,
       marco::como_cadena_json(marco::texto_operacion_no_permitida("plugin:window|set_title"))},
      {"plugin:nada|x", json::object(), false,
       marco::como_cadena_json(marco::texto_operacion_no_permitida("plugin:nada|x"))},
      // Admitted but not implemented here, or no such service: an error naming it.
      {"plugin:window|is_focused", json::object(), false,
       marco::como_cadena_json(Puente::texto_operacion_no_disponible("plugin:window|is_focused"))},
      {"plugin:updater|check", json::object(), false,
       marco::como_cadena_json(Puente::texto_operacion_no_disponible("plugin:updater|check"))},
      {"plugin:webview|internal_toggle_devtools", json::object(), false,
       R"("the web inspector is not available in this build")"},
  };
  for (const auto& c : casos) {
    auto r = llamar(kLlave, c.orden, c.args);
    EXPECT_EQ(r.ok, c.ok) << c.orden;
    EXPECT_EQ(r.json, c.texto) << c.orden;
  }
  // Only the admitted dialog call reached the service; refused and unavailable keys never did.
  EXPECT_EQ(servicio.operaciones, std::vector<std::string>{"message"});

  // The devtools key is granted throughout: with herramientas false it fails with its fixed text,
  // and true makes it succeed.
  ventanas.herramientas = true;
  EXPECT_TRUE(llamar(kLlave, "plugin:webview|internal_toggle_devtools").ok);

  // Another window label, or other content, is refused for every operation.
  auto r = llamar(kLlave, "plugin:window|title", json::object(), "otra");
  EXPECT_FALSE(r.ok);
  r = llamar(kLlave, "plugin:app|version", json::object(), "main", false);
  EXPECT_FALSE(r.ok);
}

TEST_F(PuenteDePrueba, Eventos) {
  EXPECT_FALSE(puente().escucha("main", "zv://progreso"));
  // listen answers with the handler number it was given and registers the event for the calling
  // window only.
  auto r = llamar(kLlave, "plugin:event|listen", json{{"event", "zv://progreso"}, {"handler", 7}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.json, "7");
  EXPECT_TRUE(puente().escucha("main", "zv://progreso"));
  EXPECT_FALSE(puente().escucha("otra", "zv://progreso"));

  r = llamar(kLlave, "plugin:event|emit", json{{"event", "zv://x"}, {"payload", {{"a", 1}}}});
  EXPECT_TRUE(r.ok);
  // emit reaches the application with the payload serialized as JSON text.
  ASSERT_EQ(app.eventos().size(), 1u);
  EXPECT_EQ(app.eventos()[0], (std::pair<std::string, std::string>{"zv://x", R"({"a":1})"}));

  // emit_to reaches only a window that listens.
  EXPECT_TRUE(llamar(kLlave, "plugin:event|emit_to",
                     json{{"target", "main"}, {"event", "zv://progreso"}, {"payload", 1}})
                  .ok);
  EXPECT_TRUE(llamar(kLlave, "plugin:event|emit_to",
                     json{{"target", "main"}, {"event", "zv://otro"}, {"payload", 1}})
                  .ok);
  // Both emit_to calls succeed, but only the one for an event main listens to is delivered.
  EXPECT_EQ(ventanas.enviados, std::vector<std::string>{"main zv://progreso 1"});

  r = llamar(kLlave, "plugin:event|unlisten", json{{"event", "zv://progreso"}, {"eventId", 7}});
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(puente().escucha("main", "zv://progreso"));

  // Refused: an event name with a space or empty, a missing event or handler, and a handler that
  // is not a whole number.
  for (json args : {json{{"event", "con espacio"}, {"handler", 1}},
                    json{{"event", ""}, {"handler", 1}}, json{{"handler", 1}},
                    json{{"event", "zv://x"}}, json{{"event", "zv://x"}, {"handler", 1.5}}}) {
    EXPECT_FALSE(llamar(kLlave, "plugin:event|listen", args).ok) << args.dump();
  }

  llamar(kLlave, "plugin:event|listen", json{{"event", "a"}, {"handler", 1}});
  // Drops every listener of the window at once.
  puente().olvidar_oyentes("main");
  EXPECT_FALSE(puente().escucha("main", "a"));
}

// Padding is required, so the length is a multiple of four: AQI fails while AQI= gives two bytes.
// A character outside the alphabet fails too.
TEST(Base64, BytesDeLaPagina) {
  EXPECT_EQ(marco::bytes_de_base64(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(marco::bytes_de_base64("AQID"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(marco::bytes_de_base64("AQI="), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(marco::bytes_de_base64("AA=="), (std::vector<std::uint8_t>{0}));
  EXPECT_FALSE(marco::bytes_de_base64("AQI"));
  EXPECT_FALSE(marco::bytes_de_base64("A!I="));
}

}  // namespace

namespace {

// The framework's own operations read their arguments before they run; the application's
// commands get theirs unread.
TEST_F(PuenteDePrueba, ArgumentosQueNoSonJson) {
  // A framework operation parses ArgumentosEnTexto first, and a parse failure comes back prefixed
  // with the command name in backticks.
  auto r = llamar(kLlave, "plugin:event|emit",
                  marco::ArgumentosEnTexto{R"({"event":"x","payload":"\ud800"})"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, marco::como_cadena_json(
                        "invalid args for command `plugin:event|emit`: parse error at line 1, "
                        "column 31: syntax error while parsing value - invalid string: "
                        "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"));
  r = llamar(kLlave, "plugin:event|emit", marco::ArgumentosEnTexto{R"({"event":"x","payload":1})"});
  EXPECT_TRUE(r.ok) << r.json;
  // An application command gets the text unread, so a lone low surrogate does not fail the call;
  // this dispatcher answers without reading it.
  r = llamar(kLlave, "zv_info", marco::ArgumentosEnTexto{"[\"\\udc00\"]"});
  EXPECT_TRUE(r.ok) << r.json;
}

}  // namespace
