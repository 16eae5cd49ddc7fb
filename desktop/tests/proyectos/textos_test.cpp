// Saving texts and bytes and opening a plan, with scripted dialogs.
#include <filesystem>

#include "archivos/archivos_frases.hpp"
#include "entorno.hpp"

namespace prueba {
namespace {

// 64 × 1,048,576 bytes, the save cap; its message counts MB in whole mebibytes.
constexpr std::size_t kTope = 67'108'864;
// 8 × 1,048,576 bytes, the largest plan zv_abrir_texto accepts: exactly this size opens, and one
// byte more is refused.
constexpr std::size_t kPlan = 8'388'608;

using Textos = Entorno;

// Each case scripts the destination, then checks that the reply is that path and the file holds
// the content byte for byte. CRLF line ends and non-ASCII letters stay unchanged, and empty
// content gives an empty file. The 100-byte viejo.zavel ends up holding only "corto", so the file
// is truncated rather than written over in place.
TEST_F(Textos, GuardarTextoEscribeLoRecibidoYContestaLaRuta) {
  escribir(ruta("viejo.zavel"), std::string(100, 'v'));
  struct Caso {
    std::string nombre, contenido, destino;
  };
  const std::vector<Caso> casos = {
      {"plan.zavel", "línea 1\r\nlínea 2", ruta("plan.zavel")},
      {"", "", ruta("vacio.txt")},                        // empty suggestion, empty file
      {"plan.zavel", "corto", ruta("viejo.zavel")},       // no old tail left
      {"../../etc/x", "tal cual", ruta("sugerido.txt")},  // the suggestion is only a suggestion
  };
  for (const auto& caso : casos) {
    app.guion().responder(caso.destino);
    auto c = llamar("zv_guardar_texto", {{"nombre", caso.nombre}, {"contenido", caso.contenido}});
    ASSERT_TRUE(c.ok) << c.texto();
    EXPECT_EQ(c.json, json(caso.destino).dump());
    EXPECT_EQ(leer(caso.destino), caso.contenido);
  }
  // There is one dialog of kind destino per save, titled Guardar, with no filters and the received
  // name passed through as the suggestion.
  const auto pedidos = app.guion().pedidos();
  ASSERT_EQ(pedidos.size(), casos.size());
  for (std::size_t i = 0; i < casos.size(); ++i) {
    EXPECT_EQ(app.guion().tipos()[i], "destino");
    EXPECT_EQ(pedidos[i].titulo, "Guardar");
    // Exactly as received: an empty name is an empty suggestion, not none.
    EXPECT_EQ(pedidos[i].nombre_sugerido, std::optional<std::string>(casos[i].nombre));
    EXPECT_TRUE(pedidos[i].filtros.empty());
  }
  // A saved destination is not granted.
  EXPECT_EQ(autorizadas->tamano(), 0u);
  EXPECT_FALSE(zavel::archivos::verificar_autorizada(*autorizadas, ruta("plan.zavel")));
}

// The values 0 to 255 must each land as one byte, in order, so the 256-byte file equals esperado.
// An empty array then truncates the same file to zero bytes.
TEST_F(Textos, GuardarBytesEscribeCadaByte) {
  json datos = json::array();
  std::string esperado;
  for (int b = 0; b < 256; ++b) {
    datos.push_back(b);
    esperado += static_cast<char>(b);
  }
  app.guion().responder(ruta("figura.png"));
  auto c = llamar("zv_guardar_bytes", {{"nombre", "figura.png"}, {"datos", datos}});
  ASSERT_TRUE(c.ok) << c.texto();
  EXPECT_EQ(leer(ruta("figura.png")), esperado);

  app.guion().responder(ruta("figura.png"));
  c = llamar("zv_guardar_bytes", {{"nombre", "figura.png"}, {"datos", json::array()}});
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(fs::file_size(ruta("figura.png")), 0u);
}

// Argument errors use the deserialiser's wording, naming the key and the command, and come before
// any dialog.
TEST_F(Textos, ArgumentosMalosNoAbrenDialogo) {
  struct Caso {
    std::string orden;
    json args;
    std::string error;
  };
  const std::string pre = "invalid args `datos` for command `zv_guardar_bytes`: ";
  const std::vector<Caso> casos = {
      {"zv_guardar_bytes",
       {{"nombre", "a"}, {"datos", {1, 256}}},
       pre + "invalid value: integer `256`, expected u8"},
      {"zv_guardar_bytes",
       {{"nombre", "a"}, {"datos", {-1}}},
       pre + "invalid value: integer `-1`, expected u8"},
      {"zv_guardar_bytes",
       {{"nombre", "a"}, {"datos", {1.5}}},
       pre + "invalid type: floating point `1.5`, expected u8"},
      {"zv_guardar_texto",
       {{"contenido", "x"}},
       "invalid args `nombre` for command `zv_guardar_texto`: command zv_guardar_texto missing "
       "required key nombre"},
      {"zv_guardar_texto",
       {{"nombre", "a"}, {"contenido", 5}},
       "invalid args `contenido` for command `zv_guardar_texto`: invalid type: integer `5`, "
       "expected a string"},
  };
  for (const auto& caso : casos) {
    // A destination is scripted each time, so only the empty request list at the end shows that no
    // call opened a dialog.
    app.guion().responder(ruta("nunca"));
    auto c = llamar(caso.orden, caso.args);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(), caso.error);
  }
  EXPECT_TRUE(app.guion().pedidos().empty());
}

TEST_F(Textos, TopeDeGuardadoEnBytesUtf8) {
  // 64 MiB of two-byte characters exactly: saved. One more byte: refused, no dialog.
  std::string justo;
  justo.reserve(kTope + 2);
  // Each ñ is two UTF-8 bytes, so kTope / 2 = 33,554,432 of them make exactly 67,108,864 bytes;
  // the cap is on bytes, not characters.
  for (std::size_t i = 0; i < kTope / 2; ++i) justo += "ñ";
  app.guion().responder(ruta("justo.txt"));
  auto c = llamar("zv_guardar_texto", {{"nombre", "justo.txt"}, {"contenido", justo}});
  ASSERT_TRUE(c.ok) << c.texto();
  EXPECT_EQ(fs::file_size(ruta("justo.txt")), kTope);

  app.guion().responder(ruta("mas.txt"));
  // 67,108,865 bytes is refused. The message still says 64 MB because the size is shown in whole
  // mebibytes, rounded down.
  c = llamar("zv_guardar_texto", {{"nombre", "mas.txt"}, {"contenido", justo + "x"}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "El contenido son 64 MB y el tope de esta ventana es 64 MB.");
  // Still one request: the oversized save was refused before its dialog opened.
  EXPECT_EQ(app.guion().pedidos().size(), 1u);
  EXPECT_FALSE(fs::exists(ruta("mas.txt")));

  // 100 MiB plus 5 bytes shows as 100 MB, and 80,000,000 / 1,048,576 ≈ 76.3 shows as 76 MB.
  EXPECT_EQ(zavel::archivos::texto_tope_de_guardado(100u * 1'048'576 + 5),
            "El contenido son 100 MB y el tope de esta ventana es 64 MB.");
  EXPECT_EQ(zavel::archivos::texto_tope_de_guardado(80'000'000),
            "El contenido son 76 MB y el tope de esta ventana es 64 MB.");
}

// A cancelled dialog answers null for all three commands, grants nothing and writes nothing, so
// raiz stays empty.
TEST_F(Textos, CancelarContestaNuloEnLosTres) {
  for (auto [orden, args] :
       {std::pair{"zv_guardar_texto", json{{"nombre", "a"}, {"contenido", "b"}}},
        std::pair{"zv_guardar_bytes", json{{"nombre", "a"}, {"datos", {1}}}},
        std::pair{"zv_abrir_texto", json::object()}}) {
    app.guion().responder(std::nullopt);
    auto c = llamar(orden, args);
    ASSERT_TRUE(c.ok) << orden;
    EXPECT_EQ(c.json, "null");
  }
  EXPECT_EQ(autorizadas->tamano(), 0u);
  EXPECT_TRUE(fs::is_empty(raiz));
}

// The file is written at the raw path the dialog gave, while the reply carries its text form with
// the invalid byte replaced.
TEST_F(Textos, GuardarEnUnaRutaQueNoEsUnicodeEscribeLaElegida) {
  const std::string cruda = ruta("inf\xF1orme.txt");
  app.guion().responder(cruda);
  auto c = llamar("zv_guardar_texto", {{"nombre", "informe.txt"}, {"contenido", "hola"}});
  ASSERT_TRUE(c.ok) << c.texto();
  EXPECT_EQ(c.json, json(ruta("inf\xEF\xBF\xBDorme.txt")).dump());
  EXPECT_EQ(leer(cruda), "hola");
}

// With no parent folder the write fails, and the operating system's error text is passed through
// unchanged.
TEST_F(Textos, GuardarFallaConLaDescripcionDelSistema) {
  app.guion().responder(ruta("no/hay/carpeta.txt"));
  auto c = llamar("zv_guardar_texto", {{"nombre", "a"}, {"contenido", "b"}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "No such file or directory (os error 2)");
}

// A byte-order mark is kept in texto, an empty file opens with empty texto, and a file over kPlan
// is refused. Invalid UTF-8, a missing file and a folder each fail with the underlying error text.
TEST_F(Textos, AbrirTexto) {
  escribir(ruta("mi plan.zavel"), "\xEF\xBB\xBF# plan\n");
  escribir(ruta("notas.md"), "");
  escribir(ruta("justo.zavel"), std::string(kPlan, 'p'));
  escribir(ruta("grande.zavel"), std::string(kPlan + 1, 'p'));
  escribir(ruta("latin1.zavel"), "\xF1");
  fs::create_directory(ruta("carpeta.zavel"));
  struct Caso {
    std::string elegida;
    bool ok;
    std::string respuesta;
  };
  const std::vector<Caso> casos = {
      {ruta("mi plan.zavel"), true,
       json{{"nombre", "mi plan.zavel"},
            {"ruta", ruta("mi plan.zavel")},
            {"texto", "\xEF\xBB\xBF# plan\n"}}
           .dump()},
      {ruta("notas.md"), true,
       json{{"nombre", "notas.md"}, {"ruta", ruta("notas.md")}, {"texto", ""}}.dump()},
      {ruta("grande.zavel"), false,
       "Ese archivo son 8 MB y un plan no llega a uno. El tope de esta ventana es 8 MB."},
      {ruta("latin1.zavel"), false, "stream did not contain valid UTF-8"},
      {ruta("falta.zavel"), false, "No such file or directory (os error 2)"},
      {ruta("carpeta.zavel"), false, "Is a directory (os error 21)"},
  };
  // Expected size of the grant list, raised once per case, failures included.
  std::size_t concedidas = 0;
  for (const auto& caso : casos) {
    app.guion().responder(caso.elegida);
    auto c = llamar("zv_abrir_texto", json::object());
    EXPECT_EQ(c.ok, caso.ok) << caso.elegida;
    EXPECT_EQ(caso.ok ? c.json : c.texto(), caso.respuesta);
    // Granted before anything is read, whatever happens next.
    EXPECT_EQ(autorizadas->tamano(), ++concedidas) << caso.elegida;
    // The grant for falta.zavel is counted but need not verify, as that file does not exist.
    EXPECT_TRUE(zavel::archivos::verificar_autorizada(*autorizadas, caso.elegida) ||
                caso.elegida == ruta("falta.zavel"));
  }

  // A file of exactly kPlan bytes opens.
  app.guion().responder(ruta("justo.zavel"));
  auto c = llamar("zv_abrir_texto", json::object());
  ASSERT_TRUE(c.ok) << c.texto();
  // The text is all 'p' and the name and path need no escaping, so the reply is the template below
  // with the path and kPlan bytes of text filled in.
  EXPECT_EQ(c.json.size(),
            kPlan + std::string(R"({"nombre":"justo.zavel","ruta":"","texto":""})").size() +
                ruta("justo.zavel").size());

  // Checks the first request: an archivo dialog with the plan filter and then the text filter.
  const auto pedido = app.guion().pedidos().at(0);
  EXPECT_EQ(app.guion().tipos().at(0), "archivo");
  EXPECT_EQ(pedido.titulo, "Abrir un plan");
  ASSERT_EQ(pedido.filtros.size(), 2u);
  EXPECT_EQ(pedido.filtros[0].nombre, "Plan de Zavel");
  EXPECT_EQ(pedido.filtros[0].extensiones, std::vector<std::string>{"zavel"});
  EXPECT_EQ(pedido.filtros[1].nombre, "Texto");
  EXPECT_EQ(pedido.filtros[1].extensiones, (std::vector<std::string>{"txt", "md"}));
}

}  // namespace
}  // namespace prueba
