// zavel-leer [--muestra N] FILE: reads a delimited file as `zv_abrir` does and prints the reply,
// or the error sentence on stderr with status 1. On a terminal, stderr shows the progress that
// the page would receive; otherwise nothing but the reply or the sentence is written.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "nucleo/recorrer_delimitado.hpp"
#include "plataforma/memoria.hpp"
#include "plataforma/terminal.hpp"

namespace {

constexpr std::string_view kUso = "uso: zavel-leer [--muestra N] ARCHIVO\n";

constexpr std::string_view kAyuda =
    "\n"
    "Lee un archivo de datos delimitado como lo abre Zavel (la huella del archivo y después la\n"
    "tabla, con el perfil de cada columna) y escribe la respuesta en JSON en la salida estándar.\n"
    "Si no puede, escribe la frase del error en la salida de errores y sale con estado 1.\n"
    "\n"
    "  --muestra N   filas que guarda la muestra (200000 si no se dice; como mucho 1000000)\n"
    "  --help        esta ayuda\n"
    "\n"
    "En un terminal, la salida de errores muestra el avance de cada fase: el porcentaje leído\n"
    "y los MB/s.\n";

int uso() {
  std::fputs(kUso.data(), stderr);
  return 2;
}

// One line on stderr, rewritten in place at each report. A phase's speed counts from the end of
// the phase before it (or from the start), since its first report comes after its first block.
class Avance {
 public:
  void operator()(const nucleo::Progreso& p) {
    const auto ahora = std::chrono::steady_clock::now();
    if (fase_ != p.fase) {
      fase_ = p.fase;
      inicio_ = anterior_;
    }
    anterior_ = ahora;
    const auto porcentaje = p.total == 0 ? 100 : p.bytes * 100 / p.total;
    const double segundos = std::chrono::duration<double>(ahora - inicio_).count();
    std::fprintf(stderr, "\r%.*s: %3llu %%", static_cast<int>(p.rotulo.size()), p.rotulo.data(),
                 static_cast<unsigned long long>(porcentaje));
    if (segundos > 0)
      std::fprintf(stderr, "  %.1f MB/s", static_cast<double>(p.bytes) / 1e6 / segundos);
    std::fputs("\033[K", stderr);
    std::fflush(stderr);
    escrito_ = true;
  }

  // Clears the line before the reply or the sentence.
  void borrar() const {
    if (escrito_) std::fputs("\r\033[K", stderr);
  }

 private:
  std::optional<nucleo::Fase> fase_;
  std::chrono::steady_clock::time_point anterior_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point inicio_ = anterior_;
  bool escrito_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program sets it.
  plataforma::ajustar_asignador();
  std::optional<std::uint64_t> muestra;
  const char* ruta = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUso.data(), stdout);
      std::fputs(kAyuda.data(), stdout);
      return 0;
    } else if (arg == "--muestra" && i + 1 < argc) {
      const std::string_view valor = argv[++i];
      std::uint64_t n = 0;
      const auto r = std::from_chars(valor.data(), valor.data() + valor.size(), n);
      if (r.ec != std::errc() || r.ptr != valor.data() + valor.size()) return uso();
      muestra = n;
    } else if (ruta == nullptr && !arg.empty() && arg.front() != '-') {
      ruta = argv[i];
    } else {
      return uso();
    }
  }
  if (ruta == nullptr) return uso();

  Avance avance;
  nucleo::EmisorDeProgreso emisor;
  if (plataforma::errores_en_un_terminal())
    emisor = [&avance](const nucleo::Progreso& p) { avance(p); };
  auto lectura = nucleo::recorrer_delimitado(ruta, muestra, emisor, nucleo::reloj_del_sistema());
  avance.borrar();
  if (!lectura) {
    std::fprintf(stderr, "%s\n", lectura.error().c_str());
    return 1;
  }
  std::fwrite(lectura->data(), 1, lectura->size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
