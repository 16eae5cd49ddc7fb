// The real time limit of 120 s, through the command as the page calls it.
#include "ayudas.hpp"

using nlohmann::json;

namespace prueba_correr {
namespace {

using LimiteReal = Corredor;

TEST_F(LimiteReal, UnBucleInfinitoSeDetieneALosCientoVeinteSegundos) {
  auto r = correr("python",
                  "import subprocess, time\n"
                  "nieto = subprocess.Popen(['sleep', '1000'])\n"
                  "print(nieto.pid, flush=True)\n"
                  "print('sigo', flush=True)\n"
                  "while True:\n"
                  "    time.sleep(0.1)\n");
  EXPECT_EQ(r["vencioElTiempo"], true);
  EXPECT_EQ(r["codigo"], -1);
  const std::string salida = r["salida"];
  const long nieto = std::stol(salida);
  EXPECT_EQ(salida, std::to_string(nieto) + "\nsigo\n");
  EXPECT_GT(r["segundos"].get<double>(), 120.0);
  EXPECT_LT(r["segundos"].get<double>(), 122.0);
  EXPECT_TRUE(proceso_desaparecido(nieto));
}

}  // namespace
}  // namespace prueba_correr
