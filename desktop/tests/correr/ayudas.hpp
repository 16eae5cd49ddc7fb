// What the runner's tests share: a private temporary folder and PATH, and calls made as the
// page makes them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "marco/prueba/aplicacion_de_prueba.hpp"

namespace prueba_correr {

// An environment variable set for the life of the object, then put back.
class VariableTemporal {
 public:
  VariableTemporal(std::string nombre, const std::string& valor);
  ~VariableTemporal();
  VariableTemporal(const VariableTemporal&) = delete;
  VariableTemporal& operator=(const VariableTemporal&) = delete;

 private:
  std::string nombre_;
  std::optional<std::string> antes_;
};

// A fresh folder, removed at the end.
class CarpetaDePrueba {
 public:
  CarpetaDePrueba();
  ~CarpetaDePrueba();
  const std::filesystem::path& ruta() const { return ruta_; }
  // Entries directly inside, by name, sorted.
  std::vector<std::string> entradas() const;

 private:
  std::filesystem::path ruta_;
};

// Writes an executable shell script `nombre` in `carpeta`.
void poner_programa(const std::filesystem::path& carpeta, const std::string& nombre,
                    const std::string& cuerpo);

// The runner's tests: TMPDIR is a private folder, checked empty after every reply; PATH is
// Debian's own folders unless a test replaces it.
struct Corredor : ::testing::Test {
  Corredor();

  marco::prueba::Contestacion llamar(const nlohmann::json& argumentos);
  // A run that must succeed; gives the reply object.
  nlohmann::json correr(const std::string& interprete, const std::string& script,
                        const std::string& datos = "");

  marco::prueba::AplicacionDePrueba app;
  CarpetaDePrueba temporal;
  VariableTemporal tmpdir;
  VariableTemporal path;
};

// True once the process is gone or only a zombie is left (waits up to `limite`, since a
// killed process takes a moment to go).
bool proceso_desaparecido(long pid, std::chrono::milliseconds limite = std::chrono::seconds(5));

// The children of process `padre`, with their names.
std::vector<std::pair<long, std::string>> hijos_de(long padre);

// Peak resident memory of this process in KiB (VmHWM).
long pico_de_memoria_kib();

}  // namespace prueba_correr
