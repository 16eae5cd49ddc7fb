// Stand-in for libFuzzer's main: runs the harness once on every file named, or found in the
// folders named, on the command line.
#include <cstdio>

#include "corpus.hpp"

int main(int argc, char** argv) {
  const std::size_t casos = reproducir_corpus(argc, argv);
  std::printf("%zu casos\n", casos);
  return casos > 0 ? 0 : 1;
}
