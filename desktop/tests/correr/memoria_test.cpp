// A script that writes 2 GiB costs the shell about what one that writes 1 MiB costs: only
// what the reply can carry is held. Alone in its program, since the peak is process-wide.
#include "ayudas.hpp"

namespace prueba_correr {
namespace {

using Memoria = Corredor;

std::string escribe_mib(int mib) {
  return "import sys\nb = b'z' * 1048576\nfor _ in range(" + std::to_string(mib) +
         "):\n    sys.stdout.buffer.write(b)\n";
}

TEST_F(Memoria, DosGibDeSalidaNoHacenCrecerElPico) {
  auto r = correr("python", escribe_mib(1));
  ASSERT_EQ(r["recortada"], true);
  const long tras_un_mib = pico_de_memoria_kib();
  r = correr("python", escribe_mib(2048));
  ASSERT_EQ(r["recortada"], true);
  EXPECT_EQ(r["codigo"], 0);
  const long tras_dos_gib = pico_de_memoria_kib();
  ASSERT_GT(tras_un_mib, 0);
  std::printf("pico tras 1 MiB: %ld KiB; tras 2 GiB: %ld KiB\n", tras_un_mib, tras_dos_gib);
  // Generous: holding everything would be 2 GiB more.
  EXPECT_LT(tras_dos_gib - tras_un_mib, 16 * 1024);
}

}  // namespace
}  // namespace prueba_correr
