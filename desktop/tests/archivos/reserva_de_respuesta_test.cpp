// The reply budget seen from the commands: calls that hold room all answer, failures included,
// and the room comes back once their replies are out.
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "ayudas.hpp"
#include "marco/presupuesto.hpp"

namespace {

using prueba::CarpetaTemporal;
using namespace std::chrono_literals;

TEST(ReservaDeRespuesta, ConcurrentReadsAllAnswerAndGiveTheRoomBack) {
  CarpetaTemporal carpeta;
  prueba::Shell shell;
  const auto pequeno = carpeta.archivo("pequeno.bin", std::string(100, 'x'));
  // Over the whole-file ceiling: room is taken from its size, then the read refuses it.
  const auto enorme = carpeta.disperso("enorme.bin", 300'000'000);
  shell.autorizar(pequeno);
  shell.autorizar(enorme);
  const nlohmann::json bloque = {{"ruta", pequeno}, {"desde", 10}, {"tam", 1'048'576}};

  std::vector<std::future<marco::prueba::Contestacion>> llamadas;
  for (int i = 0; i < 3; ++i) {
    llamadas.push_back(std::async(std::launch::async, [&] {
      return shell.llamar("zv_leer_bytes", {{"ruta", enorme}});
    }));
    llamadas.push_back(std::async(std::launch::async, [&] {
      return shell.llamar("zv_leer_bytes", {{"ruta", pequeno}});
    }));
    llamadas.push_back(
        std::async(std::launch::async, [&] { return shell.llamar("zv_bloque", bloque); }));
  }
  for (std::size_t i = 0; i < llamadas.size(); ++i) {
    auto r = llamadas[i].get();
    EXPECT_EQ(r.ok, i % 3 != 0) << i << ": " << r.json.substr(0, 200);
  }
  // The channel lets the room go just after the answer is seen: a generous bound, not a timing.
  auto& presupuesto = marco::Presupuesto::global();
  for (int i = 0; i < 1000 && presupuesto.en_uso() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(presupuesto.en_uso(), 0u);
  EXPECT_EQ(presupuesto.en_espera(), 0u);
}

}  // namespace
