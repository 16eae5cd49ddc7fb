// Runs Python scripts that write 1 MiB (the anchor) and 2 GiB to standard output and prints
// the shell's peak resident memory after each and the median run time of three. The peak
// should barely move: only what the reply can carry is held. Uses the python on PATH.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "comandos/correr_ejecucion.hpp"

namespace {

long pico_kib() {
  std::ifstream status("/proc/self/status");
  std::string linea;
  while (std::getline(status, linea)) {
    if (linea.rfind("VmHWM:", 0) == 0) return std::stol(linea.substr(6));
  }
  return -1;
}

double mediana_de_tres(int mib) {
  using namespace zavel::comandos;
  const std::string script = "import sys\nb = b'z' * 1048576\nfor _ in range(" +
                             std::to_string(mib) + "):\n    sys.stdout.buffer.write(b)\n";
  std::vector<double> tiempos;
  for (int i = 0; i < 3; ++i) {
    auto r = ejecutar_interprete(PedidoDeCorrida{"python", script, "", *programa("python")});
    if (!r || r->codigo != 0 || !r->recortada) {
      std::fprintf(stderr, "la corrida falló: %s\n", r ? r->salida.c_str() : r.error().c_str());
      return -1;
    }
    tiempos.push_back(r->segundos);
  }
  std::sort(tiempos.begin(), tiempos.end());
  return tiempos[1];
}

}  // namespace

int main() {
  const double t1 = mediana_de_tres(1);
  const long p1 = pico_kib();
  const double t2 = mediana_de_tres(2048);
  const long p2 = pico_kib();
  std::printf("salida   mediana_s  pico_KiB\n");
  std::printf("1 MiB    %9.3f  %8ld\n", t1, p1);
  std::printf("2 GiB    %9.3f  %8ld  (+%ld KiB sobre 1 MiB)\n", t2, p2, p2 - p1);
  return (t1 < 0 || t2 < 0) ? 1 : 0;
}
