// zv_info: what the shell is and can read, fixed for the build.
#include <string_view>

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
    return *json(informe);
  }();
  return texto;
}

}  // namespace

ResultadoDeOrden zv_info(marco::Llamada&) { return texto_de_informe(); }

}  // namespace zavel::comandos
