// System information and theme.
#include <string_view>

#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

namespace {

#if defined(__x86_64__)
constexpr std::string_view kArquitectura = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArquitectura = "aarch64";
#else
#error "unsupported architecture"
#endif

#if defined(__linux__)
constexpr std::string_view kSistema = "linux";
#elif defined(_WIN32)
constexpr std::string_view kSistema = "windows";
#endif

// Nothing in it changes while the program runs: the text is made once.
const std::string& texto_de_informe() {
  // Built on the first call only, and later calls return the same string; the language runs this
  // initializer once even when threads reach it at the same time.
  static const std::string texto = [] {
    nlohmann::json informe = {
        {"arquitectura", kArquitectura},
        {"escritorio", "0.1.0"},
        {"formatos", {"csv", "tsv", "txt", "psv", "tab", "dat"}},
        {"formatosEnteros",
         {"xlsx", "xlsm", "xltx", "xltm", "dta", "sav", "rds", "json", "fwf", "asc", "parquet",
          "arrow", "feather", "ipc"}},
        {"llavero", true},
        {"nucleo", "0.1.0"},
        {"so", kSistema},
        // The engine that serves the window, as the build found it.
        {ZAVEL_CLAVE_DEL_MOTOR, ZAVEL_VERSION_DEL_MOTOR},
    };
    // json() only dumps the value into a success, so its text is taken directly; the object's keys
    // come out in ascending byte order.
    return *json(informe);
  }();
  return texto;
}

}  // namespace

// Each call copies the cached text into the reply; the report is never rebuilt.
Salida zv_info(marco::Llamada&) { return texto_de_informe(); }

Salida zv_tema(marco::Llamada& llamada) {
  auto tema = argumento<std::string>(llamada, "tema");
  // A problem with the argument becomes the reply's error before any theme changes.
  if (!tema) return std::move(tema).como_error();
  marco::Tema elegido;
  if (*tema == "claro") {
    elegido = marco::Tema::claro;
  } else if (*tema == "oscuro") {
    elegido = marco::Tema::oscuro;
  } else if (*tema == "auto") {
    // The page's word "auto" selects following the system theme.
    elegido = marco::Tema::sistema;
  } else {
    // Matching is exact and case-sensitive, so "Claro" ends here.
    return fallo("«" + *tema + "» no es un tema de Zavel (auto, claro, oscuro).");
  }
  // Applied to the window the call came from; success replies null.
  llamada.app->poner_tema(llamada.ventana, elegido);
  return nulo();
}

}  // namespace zavel::comandos
