#include "mensaje_de_pagina.hpp"

#include <gtest/gtest.h>

using marco::campos_de_texto;
using nlohmann::json;

namespace {

const std::string kLlave(64, 'f');

// The arguments as the command reads them; nullopt when absent or not JSON.
std::optional<json> leidos(std::optional<marco::Carga> args) {
  if (!args) return std::nullopt;
  marco::leer_argumentos(*args);
  const auto* j = std::get_if<json>(&*args);
  return j ? std::optional<json>(*j) : std::nullopt;
}

struct Caso {
  std::string texto;
  std::optional<std::string> llave;
  std::optional<std::string> orden;
  std::string id;
  std::optional<json> args;
  std::optional<std::string> bytes;
};

// The script's own shape, and texts that only the full reader reads: each must give the same
// fields whichever reader took it.
TEST(MensajeDePagina, CamposDeCadaForma) {
  const std::vector<Caso> casos = {
      {R"({"llave":")" + kLlave + R"(","id":7,"orden":"zv_info","args":{}})", kLlave, "zv_info",
       "7", json::object(), std::nullopt},
      {R"({"llave":")" + kLlave +
           R"(","id":12,"orden":"zv_huella","args":{"ruta":"/a \"b\"/ñ.csv","n":[1,2.5]}})",
       kLlave, "zv_huella", "12", json{{"ruta", "/a \"b\"/ñ.csv"}, {"n", {1, 2.5}}}, std::nullopt},
      {R"({"llave":"k","id":3,"orden":"zv_guardar_bytes","bytes":"AQID"})", "k", "zv_guardar_bytes",
       "3", std::nullopt, "AQID"},
      {R"({"llave":"k","id":0,"orden":"x","args":null})", "k", "x", "0", json(nullptr),
       std::nullopt},
      // Escapes, other key orders, spaces, extra or repeated keys: the full reader's.
      {R"({"llave":"k","id":1,"orden":"zv_\u0069nfo","args":{}})", "k", "zv_info", "1",
       json::object(), std::nullopt},
      {R"({"orden":"zv_info","args":[1],"id":9,"llave":"k"})", "k", "zv_info", "9", json{1},
       std::nullopt},
      {R"( { "llave" : "k" , "id" : 4 , "orden" : "a" , "args" : { } } )", "k", "a", "4",
       json::object(), std::nullopt},
      {R"({"llave":"k","llave":"z","id":1,"orden":"a","args":{}})", "z", "a", "1", json::object(),
       std::nullopt},
      {R"({"llave":"k","extra":true,"id":1,"orden":"a","args":{}})", "k", "a", "1", json::object(),
       std::nullopt},
      {R"({"llave":"k","id":1,"orden":"a","bytes":"AQID","args":2})", "k", "a", "1", json(2),
       "AQID"},
      // Ids: only whole numbers the page can hold exactly.
      {R"({"llave":"k","id":1.5,"orden":"a","args":{}})", "k", "a", "", json::object(),
       std::nullopt},
      {R"({"llave":"k","id":-1,"orden":"a","args":{}})", "k", "a", "", json::object(),
       std::nullopt},
      {R"({"llave":"k","id":1e2,"orden":"a","args":{}})", "k", "a", "", json::object(),
       std::nullopt},
      {R"({"llave":"k","id":999999999999999,"orden":"a","args":{}})", "k", "a", "999999999999999",
       json::object(), std::nullopt},
      {R"({"llave":"k","id":9007199254740991,"orden":"a","args":{}})", "k", "a", "9007199254740991",
       json::object(), std::nullopt},
      {R"({"llave":"k","id":9007199254740992,"orden":"a","args":{}})", "k", "a", "", json::object(),
       std::nullopt},
      // Fields of the wrong type are absent.
      {R"({"llave":1,"id":"1","orden":["a"],"args":{}})", std::nullopt, std::nullopt, "",
       json::object(), std::nullopt},
      {R"({"id":1})", std::nullopt, std::nullopt, "1", std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto campos = campos_de_texto(c.texto);
    ASSERT_TRUE(campos);
    EXPECT_EQ(campos->llave, c.llave);
    EXPECT_EQ(campos->orden, c.orden);
    EXPECT_EQ(campos->id, c.id);
    EXPECT_EQ(leidos(campos->args), c.args);
    EXPECT_EQ(campos->bytes, c.bytes);
  }
}

TEST(MensajeDePagina, LoQueNoEsUnObjetoNoEsUnaLlamada) {
  for (std::string texto :
       {"", "[]", "\"zv_info\"", "{", R"({"llave":"k","id":1,"orden":"a","args")",
        R"({"llave":"k","id":007,"orden":"a","args":{}})"}) {
    EXPECT_FALSE(campos_de_texto(texto)) << texto;
  }
}

// Whatever the arguments hold, the key, the id and the name come through, and the arguments
// wait unread for the command; reading them then says what is wrong.
TEST(MensajeDePagina, LaOrdenSeLeeAntesQueSusArgumentos) {
  const std::string profundo = std::string(100000, '[') + std::string(100000, ']');
  const std::string largo = "{\"ruta\":\"" + std::string(10 << 20, 'a') + "\"}";
  struct Caso {
    std::string args;
    std::string motivo;  // empty: the arguments are JSON
  };
  const std::vector<Caso> casos = {
      {R"({"ruta":"\ud800"})",
       "parse error at line 1, column 16: syntax error while parsing value - invalid string: "
       "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {R"(["\udc00x"])",
       "parse error at line 1, column 8: syntax error while parsing value - invalid string: "
       "surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF"},
      {R"({"n":1e400})", "number overflow parsing '1e400'"},
      {R"({"a":1}})",
       "parse error at line 1, column 8: syntax error while parsing value - unexpected '}'; "
       "expected end of input"},
      // The script writes the arguments last: whatever follows them is theirs.
      {R"({},"llave":"z")",
       "parse error at line 1, column 3: syntax error while parsing value - unexpected ','; "
       "expected end of input"},
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; "
       "expected '[', '{', or a literal"},
      {R"({"n":123456789012345678901234567890,"m":-0})", ""},
      {profundo, ""},
      {largo, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.substr(0, 40));
    for (std::string orden : {"zv_info", "zv_huella", "zv_\\ud800", "zv_ñ"}) {
      auto campos = campos_de_texto(R"({"llave":"k","id":5,"orden":")" + orden + R"(","args":)" +
                                    c.args + "}");
      ASSERT_TRUE(campos);
      EXPECT_EQ(campos->llave, "k");
      EXPECT_EQ(campos->id, "5");
      // A name the reader cannot decode is kept as written, to be named in the answer.
      EXPECT_EQ(campos->orden, orden == "zv_\\ud800" ? "zv_\\ud800" : orden);
      std::string error;
      auto m = marco::leer_mensaje(std::move(*campos), error);
      ASSERT_TRUE(m) << error;
      marco::leer_argumentos(m->argumentos);
      if (c.motivo.empty()) {
        EXPECT_TRUE(std::holds_alternative<json>(m->argumentos));
      } else {
        ASSERT_TRUE(std::holds_alternative<marco::ArgumentosIlegibles>(m->argumentos));
        EXPECT_EQ(std::get<marco::ArgumentosIlegibles>(m->argumentos).motivo, c.motivo);
      }
    }
  }
}

TEST(MensajeDePagina, DeLosCamposALaLlamada) {
  std::string error;
  auto m = marco::leer_mensaje(
      *campos_de_texto(R"({"llave":"k","id":1,"orden":"b","bytes":"AQID"})"), error);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(m->argumentos),
            (std::vector<std::uint8_t>{1, 2, 3}));

  const std::vector<std::pair<std::string, std::string>> errores = {
      {R"({"llave":"k","id":1,"args":{}})", "invalid page call: no command name"},
      {R"({"llave":"k","id":1,"orden":"b","bytes":"AQI"})",
       "invalid page call: the bytes of b are not Base64"},
      {R"({"llave":"k","id":1,"orden":"b"})", "invalid page call: no arguments for b"},
  };
  for (const auto& [texto, esperado] : errores) {
    error.clear();
    EXPECT_FALSE(marco::leer_mensaje(*campos_de_texto(texto), error)) << texto;
    EXPECT_EQ(error, esperado);
  }
  // Without a key the call still reaches the bridge, which refuses it with its own text.
  m = marco::leer_mensaje(*campos_de_texto(R"({"orden":"zv_info"})"), error);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->llave);
}

}  // namespace
