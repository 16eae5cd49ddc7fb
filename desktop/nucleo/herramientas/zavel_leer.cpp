// zavel-leer [--muestra N] FILE: reads a delimited file as `zv_abrir` does and prints the reply,
// or the error sentence on stderr with status 1. Progress goes nowhere.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "nucleo/recorrer_delimitado.hpp"

namespace {

int uso() {
  std::fputs("uso: zavel-leer [--muestra N] ARCHIVO\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::uint64_t> muestra;
  const char* ruta = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--muestra" && i + 1 < argc) {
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
  auto lectura = nucleo::recorrer_delimitado(ruta, muestra, nullptr, nucleo::reloj_del_sistema());
  if (!lectura) {
    std::fprintf(stderr, "%s\n", lectura.error().c_str());
    return 1;
  }
  std::fwrite(lectura->data(), 1, lectura->size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
