#include "nucleo/progreso.hpp"

#include <gtest/gtest.h>

#include <vector>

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

// Reports one after another, each `despues` after the one before, and whether each goes out.
struct Paso {
  std::chrono::milliseconds despues;
  Fase fase;
  std::uint64_t bytes;
  std::uint64_t total;
  bool sale;
};

void comprobar(std::initializer_list<Paso> pasos) {
  Banco b;
  for (const auto& p : pasos) {
    b.ahora += p.despues;
    EXPECT_EQ(b.reportar(p.fase, p.bytes, p.total), p.sale) << "bytes " << p.bytes;
  }
}

TEST(Progreso, FirstReportAndPhaseChangeAlwaysGo) {
  comprobar({{0ms, Fase::huella, 10, 1'000'000, true},
             {1ms, Fase::huella, 20, 1'000'000, false},
             {0ms, Fase::tabla, 30, 1'000'000, true}});  // 1 ms later, new phase
}

TEST(Progreso, ThrottleWithinAPhase) {
  comprobar({{0ms, Fase::tabla, 1, 1000, true},
             {50ms, Fase::tabla, 2, 1000, false},
             {69ms, Fase::tabla, 3, 1000, false},  // 119 ms after the last emit
             {1ms, Fase::tabla, 4, 1000, true},    // exactly 120 ms
             {130ms, Fase::tabla, 5, 1000, true}});
}

TEST(Progreso, LastBlockGoesAtOnceButNotForAnEmptyTotal) {
  comprobar({{0ms, Fase::tabla, 1, 1000, true},
             {1ms, Fase::tabla, 1000, 1000, true},
             {1ms, Fase::tabla, 1200, 1000, true},  // the file grew: every report goes
             {1ms, Fase::tabla, 1300, 1000, true}});
  comprobar({{0ms, Fase::huella, 0, 0, true},
             {1ms, Fase::huella, 0, 0, false},
             {0ms, Fase::tabla, 0, 0, true}});
}

TEST(Progreso, ClockGoingBackCountsAsNoTime) {
  comprobar({{1000ms, Fase::tabla, 1, 1000, true},
             {-500ms, Fase::tabla, 2, 1000, false},
             {619ms, Fase::tabla, 3, 1000, false},  // 119 ms after the emit
             {1ms, Fase::tabla, 4, 1000, true}});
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
