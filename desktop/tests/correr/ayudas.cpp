/*
 * Implements the runner tests' fixtures and process probes. VariableTemporal and CarpetaDePrueba
 * are scoped guards: the first sets an environment variable and restores or removes it on
 * destruction, the second creates a uniquely named folder under the system temporary folder and
 * deletes it. Corredor combines them so that each test's TMPDIR is its own folder and PATH is
 * fixed. It also wires the command dispatcher into the test app and checks after every call that
 * no run folder was left. The remaining functions read Linux /proc to tell whether a process has
 * gone, to list a process's children, and to report peak memory.
 */
#include "ayudas.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "comandos/despachador.hpp"
#include "plataforma/proceso_actual.hpp"
#include "plataforma/temporales.hpp"

namespace prueba_correr {

namespace fs = std::filesystem;

VariableTemporal::VariableTemporal(std::string nombre, const std::string& valor)
    : nombre_(std::move(nombre)) {
  // The old value is kept only when the variable exists, so the destructor can tell "was unset"
  // (unset it again) from "was set", even to an empty string.
  if (const char* v = std::getenv(nombre_.c_str())) antes_ = v;
  setenv(nombre_.c_str(), valor.c_str(), 1);
}

VariableTemporal::~VariableTemporal() {
  if (antes_) {
    setenv(nombre_.c_str(), antes_->c_str(), 1);
  } else {
    unsetenv(nombre_.c_str());
  }
}

CarpetaDePrueba::CarpetaDePrueba() {
  static std::atomic<int> siguiente{0};
  // Taken before any test changes TMPDIR.
  static const fs::path base = plataforma::carpeta_temporal();
  // The process id and counter keep names apart across parallel test processes and within one, for
  // example "prueba-correr-4321-0", then "-1".
  ruta_ = base / ("prueba-correr-" + std::to_string(plataforma::id_del_proceso()) + "-" +
                  std::to_string(siguiente++));
  // Clears leftovers from an earlier process that had the same id.
  fs::remove_all(ruta_);
  fs::create_directories(ruta_);
}

CarpetaDePrueba::~CarpetaDePrueba() {
  // Uses the error_code overload so the destructor never throws.
  std::error_code ec;
  fs::remove_all(ruta_, ec);
}

std::vector<std::string> CarpetaDePrueba::entradas() const {
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(ruta_)) nombres.push_back(e.path().filename());
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

void poner_programa(const fs::path& carpeta, const std::string& nombre, const std::string& cuerpo) {
  const fs::path ruta = carpeta / nombre;
  // The temporary stream flushes and closes at the end of the statement, before the mode changes
  // and before anything runs the file.
  std::ofstream(ruta) << "#!/bin/sh\n" << cuerpo;
  // Mode 0750: the owner can read, write and run the file; the group can read and run it.
  fs::permissions(ruta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Members are declared in the order app, temporal, tmpdir, path, so the folder exists before
// TMPDIR points at it, and TMPDIR is restored before the folder is deleted.
Corredor::Corredor() : tmpdir("TMPDIR", temporal.ruta().string()), path("PATH", "/usr/bin:/bin") {
  app.poner_manejador(zavel::comandos::despachar_comando);
}

marco::prueba::Contestacion Corredor::llamar(const nlohmann::json& argumentos) {
  auto c = app.llamar("zv_correr", argumentos, std::chrono::seconds(200));
  EXPECT_EQ(temporal.entradas(), std::vector<std::string>{}) << "run folder left behind";
  return c;
}

nlohmann::json Corredor::correr(const std::string& interprete, const std::string& script,
                                const std::string& datos) {
  auto c = llamar({{"interprete", interprete}, {"script", script}, {"datosCsv", datos}});
  EXPECT_TRUE(c.ok) << c.texto();
  // Returns an empty object so that callers can still index it and fail on their own expectations.
  if (!c.ok) return nlohmann::json::object();
  return nlohmann::json::parse(c.json);
}

bool proceso_desaparecido(long pid, std::chrono::milliseconds limite) {
  const auto hasta = std::chrono::steady_clock::now() + limite;
  do {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // No stat file means the process has been reaped.
    if (!stat) return true;
    std::string linea;
    std::getline(stat, linea);
    // "pid (name) S ...": the state follows the last parenthesis.
    const auto cierre = linea.rfind(')');
    // For example, in "123 (a b) Z 1" the state letter sits two characters after the last ')';
    // rfind is used because the name itself may contain ')'.
    if (cierre != std::string::npos && cierre + 2 < linea.size() && linea[cierre + 2] == 'Z') {
      return true;
    }
    // Polls every 50 ms; the do-while checks at least once even when the limit is zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < hasta);
  return false;
}

std::vector<std::pair<long, std::string>> hijos_de(long padre) {
  const std::string buscado = std::to_string(padre);
  std::vector<std::pair<long, std::string>> hijos;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string linea;
    // Entries of /proc that are not processes, or processes that have already exited, have no
    // readable stat and are skipped.
    if (!std::getline(stat, linea)) continue;
    // "pid (name) S ppid ..."
    const auto abre = linea.find('(');
    const auto cierre = linea.rfind(')');
    if (abre == std::string::npos || cierre == std::string::npos) continue;
    // After ") " come the state and then the parent's pid.
    std::istringstream resto(linea.substr(cierre + 2));
    std::string estado, padre;
    resto >> estado >> padre;
    if (padre == buscado) {
      // std::stol reads the leading pid, and the name is the text between the first '(' and the
      // last ')'.
      hijos.emplace_back(std::stol(linea), linea.substr(abre + 1, cierre - abre - 1));
    }
  }
  return hijos;
}

long pico_de_memoria_kib() {
  std::ifstream status("/proc/self/status");
  std::string linea;
  while (std::getline(status, linea)) {
    // A line such as "VmHWM:   12345 kB" gives 12345, because stol skips the spaces and stops at "
    // kB"; if the line is absent, -1 is returned.
    if (linea.rfind("VmHWM:", 0) == 0) return std::stol(linea.substr(6));
  }
  return -1;
}

}  // namespace prueba_correr
