#include <gtest/gtest.h>

#include <vector>

#include "nucleo/progreso.hpp"

namespace nucleo {
namespace {

using namespace std::chrono_literals;

struct Banco {
  std::chrono::steady_clock::time_point ahora{};
  std::vector<Progreso> emitidos;
  EstadoDeProgreso estado;
  Reloj reloj = [this] { return ahora; };
  EmisorDeProgreso emisor = [this](const Progreso& p) { emitidos.push_back(p); };

  bool reportar(Fase f, std::uint64_t bytes, std::uint64_t total) {
    const auto antes = emitidos.size();
    emitir_progreso(estado, reloj, emisor, f, bytes, total);
    return emitidos.size() > antes;
  }
};

TEST(Progreso, FirstReportAndPhaseChangeAlwaysGo) {
  Banco b;
  EXPECT_TRUE(b.reportar(Fase::huella, 10, 1'000'000));
  b.ahora += 1ms;
  EXPECT_FALSE(b.reportar(Fase::huella, 20, 1'000'000));
  EXPECT_TRUE(b.reportar(Fase::tabla, 30, 1'000'000));  // 1 ms later, new phase
}

TEST(Progreso, ThrottleWithinAPhase) {
  Banco b;
  ASSERT_TRUE(b.reportar(Fase::tabla, 1, 1000));
  b.ahora += 50ms;
  EXPECT_FALSE(b.reportar(Fase::tabla, 2, 1000));
  b.ahora += 69ms;
  EXPECT_FALSE(b.reportar(Fase::tabla, 3, 1000));  // 119 ms after the last emit
  b.ahora += 1ms;
  EXPECT_TRUE(b.reportar(Fase::tabla, 4, 1000));  // exactly 120 ms
  b.ahora += 130ms;
  EXPECT_TRUE(b.reportar(Fase::tabla, 5, 1000));
}

TEST(Progreso, LastBlockGoesAtOnceButNotForAnEmptyTotal) {
  Banco b;
  ASSERT_TRUE(b.reportar(Fase::tabla, 1, 1000));
  b.ahora += 1ms;
  EXPECT_TRUE(b.reportar(Fase::tabla, 1000, 1000));
  b.ahora += 1ms;
  EXPECT_TRUE(b.reportar(Fase::tabla, 1200, 1000));  // the file grew: every report goes
  b.ahora += 1ms;
  EXPECT_TRUE(b.reportar(Fase::tabla, 1300, 1000));

  Banco vacio;
  EXPECT_TRUE(vacio.reportar(Fase::huella, 0, 0));
  vacio.ahora += 1ms;
  EXPECT_FALSE(vacio.reportar(Fase::huella, 0, 0));
  EXPECT_TRUE(vacio.reportar(Fase::tabla, 0, 0));
}

TEST(Progreso, ClockGoingBackCountsAsNoTime) {
  Banco b;
  b.ahora += 1s;
  ASSERT_TRUE(b.reportar(Fase::tabla, 1, 1000));
  b.ahora -= 500ms;
  EXPECT_FALSE(b.reportar(Fase::tabla, 2, 1000));
  b.ahora += 619ms;  // 119 ms after the emit
  EXPECT_FALSE(b.reportar(Fase::tabla, 3, 1000));
  b.ahora += 1ms;
  EXPECT_TRUE(b.reportar(Fase::tabla, 4, 1000));
}

TEST(Progreso, FailedEmissionIsDroppedAndStillCounts) {
  std::chrono::steady_clock::time_point ahora{};
  EstadoDeProgreso estado;
  int intentos = 0;
  const Reloj reloj = [&] { return ahora; };
  const EmisorDeProgreso falla = [&](const Progreso&) {
    ++intentos;
    throw std::runtime_error("ventana cerrada");
  };
  emitir_progreso(estado, reloj, falla, Fase::tabla, 1, 1000);
  ahora += 50ms;
  emitir_progreso(estado, reloj, falla, Fase::tabla, 2, 1000);
  EXPECT_EQ(intentos, 1);
  ahora += 70ms;
  emitir_progreso(estado, reloj, falla, Fase::tabla, 3, 1000);
  EXPECT_EQ(intentos, 2);
}

TEST(Progreso, PayloadKeysInOrder) {
  Banco b;
  b.reportar(Fase::tabla, 65536, 1'000'000);
  ASSERT_EQ(b.emitidos.size(), 1u);
  EXPECT_EQ(progreso_a_json(b.emitidos[0]),
            R"({"bytes":65536,"fase":"tabla","rotulo":"Leyendo y perfilando","total":1000000})");
  EXPECT_EQ(progreso_a_json(Progreso{Fase::huella, rotulo_de_fase(Fase::huella), 0, 0}),
            R"({"bytes":0,"fase":"huella","rotulo":"Firmando el archivo","total":0})");
}

}  // namespace
}  // namespace nucleo
