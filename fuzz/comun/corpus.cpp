/*
 * Replays saved fuzz inputs outside libFuzzer: each argument is either a file, run once, or a
 * folder walked recursively so that every regular file in it is run once; the count of files run
 * is returned.
 */
#include "corpus.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tam);

namespace {

// Reads the whole file as bytes and hands them to the harness; an empty file gives a call with
// size zero.
void ejecutar(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

std::size_t reproducir_corpus(int argc, char** argv) {
  std::size_t casos = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path ruta = argv[i];
    if (std::filesystem::is_directory(ruta)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(ruta)) {
        if (e.is_regular_file()) {
          ejecutar(e.path());
          ++casos;
        }
      }
    } else {
      ejecutar(ruta);
      ++casos;
    }
  }
  return casos;
}
