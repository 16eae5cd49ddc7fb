// Without libFuzzer: replays every file named on the command line (folders: every file in
// them), then a fixed-seed run of generated names, so the harness also runs as a plain test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano);

namespace {

void probar(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void probar_archivo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  probar({std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()});
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t archivos = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path ruta = argv[i];
    if (std::filesystem::is_directory(ruta)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(ruta)) {
        if (e.is_regular_file()) {
          probar_archivo(e.path());
          ++archivos;
        }
      }
    } else {
      probar_archivo(ruta);
      ++archivos;
    }
  }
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
    probar(n);
  }
  std::printf("%zu files and 500000 generated names\n", archivos);
  return 0;
}
