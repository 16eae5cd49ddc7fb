// Fixtures of the file-command tests: a temporary folder and an app wired as start-up wires it.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archivos/autorizadas.hpp"
#include "comandos/despachador.hpp"
#include "marco/constructor.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

namespace prueba {

// A fresh folder, removed with everything in it at the end. `ruta` is already canonical.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::string plantilla = std::filesystem::temp_directory_path() / "zv-archivos-XXXXXX";
    if (mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp");
    char real[PATH_MAX];
    if (realpath(plantilla.c_str(), real) == nullptr) throw std::runtime_error("realpath");
    ruta_ = real;
  }
  ~CarpetaTemporal() {
    std::error_code e;
    std::filesystem::remove_all(ruta_, e);
  }
  const std::string& ruta() const { return ruta_; }
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }

  // Writes `contenido` to `nombre` and gives its path.
  std::string archivo(const std::string& nombre, const std::string& contenido) const {
    std::string r = *this / nombre;
    std::ofstream(r, std::ios::binary) << contenido;
    return r;
  }
  // A sparse file of `bytes` bytes: its size costs no disk.
  std::string disperso(const std::string& nombre, std::uintmax_t bytes) const {
    std::string r = archivo(nombre, "");
    std::filesystem::resize_file(r, bytes);
    return r;
  }

 private:
  std::string ruta_;
};

// The shell's parts as start-up places them: the granted set in the state, the drop hook as
// window listener, the dispatcher as call handler.
struct Shell {
  Shell() : autorizadas(std::make_shared<zavel::archivos::Autorizadas>()) {
    marco::Constructor c;
    c.estado(autorizadas)
        .oyente_de_ventana(zavel::archivos::al_soltar_archivos)
        .manejador_de_llamadas(zavel::comandos::despachar_comando);
    app = std::make_unique<marco::prueba::AplicacionDePrueba>(std::move(c));
  }
  void autorizar(const std::string& ruta) { zavel::archivos::autorizar(*autorizadas, ruta); }
  marco::prueba::Contestacion llamar(const std::string& orden, nlohmann::json args) {
    return app->llamar(orden, std::move(args), std::chrono::seconds(30));
  }

  std::shared_ptr<zavel::archivos::Autorizadas> autorizadas;
  std::unique_ptr<marco::prueba::AplicacionDePrueba> app;
};

inline const std::string kNoAutorizada(zavel::archivos::kNoAutorizada);

}  // namespace prueba
