/*
 * Tests the progress throttle and the gate that orders fingerprint and table reports.
 * emitir_progreso takes a shared EstadoDeProgreso, an injected clock and an emitter: a first
 * report and a change of phase always go out, later reports in a phase go once 120 ms have passed
 * since the last emit, and a report that reaches a nonzero total goes at once. A clock reading
 * earlier than the last emit counts as no time, and an emitter that throws is swallowed but still
 * counts as the emit. CompuertaDeProgreso holds table steps back until the fingerprint ends and
 * drops them if it fails.
 */
#include "nucleo/progreso.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lib/compuerta_de_progreso.hpp"

namespace nucleo {
namespace {

using namespace std::chrono_literals;

// The lambdas capture this, so a Banco must stay where it was built: a copy's clock and emitter
// would still read and write the original.
struct Banco {
  std::chrono::steady_clock::time_point ahora{};
  std::vector<Progreso> emitidos;
  EstadoDeProgreso estado;
  Reloj reloj = [this] { return ahora; };
  EmisorDeProgreso emisor = [this](const Progreso& p) { emitidos.push_back(p); };

  bool reportar(Fase f, std::uint64_t bytes, std::uint64_t total) {
    const auto antes = emitidos.size();
    emitir_progreso(estado, reloj, emisor, f, bytes, total);
    // Whether this call emitted is read off the growth of emitidos.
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

// Each list gets a fresh Banco, so no throttle state carries from one list to the next.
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
  // The 120 ms count from the last emit, not the last report: 50 + 69 = 119 stays silent, one more
  // millisecond reaches 120 and goes.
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
  // With a total of 0, bytes equal to total is not treated as the last block, so the second report
  // is throttled; the phase change still goes.
  comprobar({{0ms, Fase::huella, 0, 0, true},
             {1ms, Fase::huella, 0, 0, false},
             {0ms, Fase::tabla, 0, 0, true}});
}

TEST(Progreso, ClockGoingBackCountsAsNoTime) {
  // The emit at 1000 ms stays the reference: 500 ms counts as no time, 1119 ms is 119 ms after it,
  // and 1120 ms goes.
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
  // Only 50 ms after the failed emit, so this is throttled: the throw still set the time of the
  // last emit.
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
  // Keys come out in alphabetical order, with the label taken from the phase.
  EXPECT_EQ(progreso_a_json(b.emitidos[0]),
            R"({"bytes":65536,"fase":"tabla","rotulo":"Leyendo y perfilando","total":1000000})");
  EXPECT_EQ(progreso_a_json(Progreso{Fase::huella, rotulo_de_fase(Fase::huella), 0, 0}),
            R"({"bytes":0,"fase":"huella","rotulo":"Firmando el archivo","total":0})");
}

// The fingerprint on a thread of its own: the table's steps wait, in order, for its last report,
// and never run when it fails.
TEST(Compuerta, TableStepsWaitForTheFingerprint) {
  for (const bool correcta : {true, false}) {
    SCOPED_TRACE(correcta);
    Banco b;
    b.ahora += 1s;
    detalle::CompuertaDeProgreso c(b.estado, b.reloj, b.emisor, 100, false);
    c.avance_de_huella(40);
    c.paso_de_tabla([&] { b.reportar(Fase::tabla, 10, 100); });
    c.paso_de_tabla([&] { b.reportar(Fase::tabla, 100, 100); });
    // Table steps are held while the fingerprint is unfinished; only its 40-byte report has gone
    // out.
    ASSERT_EQ(b.emitidos.size(), 1u);  // the fingerprint's report made so far
    EXPECT_FALSE(c.huella_fallida());
    std::thread huella([&] {
      c.avance_de_huella(100);
      c.fin_de_huella(correcta);
    });
    // Blocks until the other thread calls fin_de_huella, and returns the outcome it passed.
    EXPECT_EQ(c.esperar_huella(), correcta);
    huella.join();
    EXPECT_EQ(c.huella_fallida(), !correcta);
    std::vector<std::pair<Fase, std::uint64_t>> vistos;
    for (const auto& p : b.emitidos) vistos.emplace_back(p.fase, p.bytes);
    std::vector<std::pair<Fase, std::uint64_t>> esperados = {{Fase::huella, 40},
                                                             {Fase::huella, 100}};
    if (correcta) {
      // On success the held table steps run, in the order given, after the fingerprint's last
      // report; on failure they never run.
      esperados.insert(esperados.end(), {{Fase::tabla, 10}, {Fase::tabla, 100}});
      // With the fingerprint finished, a table step runs within this call.
      c.paso_de_tabla([&] { b.reportar(Fase::tabla, 101, 100); });  // now at once
      esperados.emplace_back(Fase::tabla, 101);
      // Added by hand because vistos was filled before this report was made.
      vistos.emplace_back(b.emitidos.back().fase, b.emitidos.back().bytes);
    }
    EXPECT_EQ(vistos, esperados);
  }
  // A reading that gave up stops the fingerprint at its next report.
  Banco b;
  detalle::CompuertaDeProgreso c(b.estado, b.reloj, b.emisor, 100, false);
  c.abandonar();
  // After abandonar, the fingerprint's next progress report throws, which ends it there.
  EXPECT_THROW(c.avance_de_huella(10), detalle::HuellaAbandonada);
}

}  // namespace
}  // namespace nucleo
