// Times the opening of one delimited file as `zv_abrir` does it: MB/s of the fingerprint pass run
// alone before it (the passes overlap within an opening), MB/s of the table phase (from its first
// report), the whole reading, and the peak resident memory of the process. Prints one line per
// run and then the medians.
//   bench_nucleo_lectura ARCHIVO [--muestra N] [--repeticiones R] [--hilos H] [--solo-huella]
// --hilos sets the profiling worker threads (0: everything on the reading thread, one pass after
// the other). --solo-huella times the fingerprint pass alone.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "nucleo/recorrer_delimitado.hpp"
#include "plataforma/memoria.hpp"

namespace {

using Reloj = std::chrono::steady_clock;

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double segundos(Reloj::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program sets it.
  plataforma::ajustar_asignador();
  const char* ruta = nullptr;
  std::optional<std::uint64_t> muestra;
  int repeticiones = 3;
  unsigned hilos = nucleo::hilos_de_perfil_por_omision();
  bool solo_huella = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--solo-huella") {
      solo_huella = true;
      continue;
    }
    if ((a == "--muestra" || a == "--repeticiones" || a == "--hilos") && i + 1 < argc) {
      const std::string_view v = argv[++i];
      std::uint64_t n = 0;
      std::from_chars(v.data(), v.data() + v.size(), n);
      if (a == "--muestra") {
        muestra = n;
      } else if (a == "--hilos") {
        hilos = static_cast<unsigned>(n);
      } else {
        repeticiones = static_cast<int>(std::max<std::uint64_t>(n, 1));
      }
    } else {
      ruta = argv[i];
    }
  }
  if (ruta == nullptr) {
    std::fputs("uso: bench_nucleo_lectura ARCHIVO [--muestra N] [--repeticiones R]\n", stderr);
    return 2;
  }
  struct stat datos {};
  if (::stat(ruta, &datos) != 0) {
    std::perror(ruta);
    return 1;
  }
  const double mb = static_cast<double>(datos.st_size) / 1e6;
  std::vector<double> huella, tabla, total;
  for (int r = 0; r < repeticiones; ++r) {
    const auto antes = Reloj::now();
    const auto sola = nucleo::huella_de_archivo(ruta, nullptr);
    if (!sola) {
      std::fprintf(stderr, "%s\n", sola.error().c_str());
      return 1;
    }
    huella.push_back(mb / segundos(Reloj::now() - antes));
    if (solo_huella) {
      std::printf("corrida %d: huella %.0f MB/s\n", r + 1, huella.back());
      continue;
    }
    const auto inicio = Reloj::now();
    std::optional<Reloj::time_point> cambio;
    const auto lectura = nucleo::recorrer_delimitado(
        ruta, muestra,
        [&](const nucleo::Progreso& p) {
          if (p.fase == nucleo::Fase::tabla && !cambio) cambio = Reloj::now();
        },
        nucleo::reloj_del_sistema(), hilos);
    const auto fin = Reloj::now();
    if (!lectura) {
      std::fprintf(stderr, "%s\n", lectura.error().c_str());
      return 1;
    }
    tabla.push_back(mb / segundos(fin - *cambio));
    total.push_back(segundos(fin - inicio));
    std::printf(
        "corrida %d: huella %.0f MB/s, tabla %.0f MB/s, total %.3f s, respuesta %zu bytes\n", r + 1,
        huella.back(), tabla.back(), total.back(), lectura->size());
  }
  if (solo_huella) {
    std::printf("MEDIANAS huella_MBs=%.0f\n", mediana(huella));
    return 0;
  }
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  std::printf("hilos de perfil: %u\n", hilos);
  std::printf(
      "MEDIANAS huella_MBs=%.0f tabla_MBs=%.0f total_s=%.3f pico_MiB=%.1f archivo_MB=%.0f\n",
      mediana(huella), mediana(tabla), mediana(total), static_cast<double>(uso.ru_maxrss) / 1024.0,
      mb);
  std::printf("SEGUNDOS %.4f\n", mediana(total));
  return 0;
}
