// What the project and dialog tests share: a headless application with the granted-path set and
// the dispatcher, and a temporary folder removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "archivos/autorizadas.hpp"
#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

namespace prueba {

namespace fs = std::filesystem;
using nlohmann::json;

inline const std::string kNoAutorizada{zavel::archivos::kNoAutorizada};

struct Entorno : ::testing::Test {
  Entorno() {
    app.estado().poner(autorizadas);
    app.poner_manejador(zavel::comandos::despachar_comando);
    std::string plantilla = (fs::temp_directory_path() / "zavel-proyectos-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp");
    // Canonical, so replies that carry the checked form compare equal.
    raiz = fs::canonical(plantilla).string();
  }
  ~Entorno() override {
    std::error_code ec;
    fs::remove_all(raiz, ec);
  }

  std::string ruta(const std::string& nombre) const { return raiz + "/" + nombre; }

  static void escribir(const std::string& ruta, const std::string& bytes) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + ruta);
  }
  static std::string leer(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  // A fresh folder under the temporary one, granted as a picker would.
  std::string carpeta_concedida(const std::string& nombre = "proyecto") {
    auto c = ruta(nombre);
    fs::create_directories(c);
    zavel::archivos::autorizar(*autorizadas, c);
    return c;
  }

  marco::prueba::Contestacion llamar(const std::string& orden, const json& args) {
    return app.llamar(orden, args);
  }

  marco::prueba::AplicacionDePrueba app;
  std::shared_ptr<zavel::archivos::Autorizadas> autorizadas =
      std::make_shared<zavel::archivos::Autorizadas>();
  std::string raiz;
};

}  // namespace prueba
