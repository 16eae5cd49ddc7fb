// Without libFuzzer: replays every file named on the command line (folders: every file in
// them), then a fixed-seed run of generated names, so the harness also runs as a plain test.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "corpus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano);

int main(int argc, char** argv) {
  const std::size_t archivos = reproducir_corpus(argc, argv);
  // Mutations of the corpus' alphabet: the pieces that matter to the rule.
  const std::vector<std::string> piezas = {"a",
                                           "Z",
                                           "9",
                                           " ",
                                           "-",
                                           "_",
                                           ".",
                                           "/",
                                           "\\",
                                           ":",
                                           "\t",
                                           "\x7f",
                                           "\xc2\x80",
                                           "\xc2\x9f",
                                           "\xc3\xb1",
                                           std::string(1, '\0'),
                                           "csv",
                                           "R",
                                           "Rproj",
                                           "zavel",
                                           "json",
                                           "CSV",
                                           "r",
                                           ".zavel-manifiesto.json",
                                           std::string(64, 'x')};
  std::mt19937_64 azar(0x5a5e1);
  std::uniform_int_distribution<std::size_t> cuantas(0, 7), cual(0, piezas.size() - 1);
  for (int i = 0; i < 500'000; ++i) {
    std::string n;
    for (auto k = cuantas(azar); k > 0; --k) n += piezas[cual(azar)];
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(n.data()), n.size());
  }
  std::printf("%zu files and 500000 generated names\n", archivos);
  return 0;
}
