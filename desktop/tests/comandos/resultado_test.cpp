// Chaining results: the first error in the order written passes on whole, kind included, and a
// step after an error never runs.
#include "zavel/resultado.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zavel::Clase;
using zavel::fallo;
using zavel::Resultado;

TEST(Resultado, TodosGivesEveryValueOrTheFirstErrorWritten) {
  auto bien = zavel::todos(Resultado<int>(1), Resultado<std::string>("dos"));
  ASSERT_TRUE(bien);
  EXPECT_EQ(std::get<0>(*bien), 1);
  EXPECT_EQ(std::get<1>(*bien), "dos");

  // Both later arguments are errors. Only the first in argument order comes out, with its kind,
  // and "segundo" is dropped.
  auto mal = zavel::todos(Resultado<int>(1), Resultado<int>(fallo("primero", Clase::rechazada)),
                          Resultado<int>(fallo("segundo", Clase::demasiado_grande)));
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error(), "primero");
  EXPECT_EQ(mal.clase(), Clase::rechazada);
}

TEST(Resultado, AStepAfterAnErrorNeverRuns) {
  int pasos = 0;
  const auto doble = [&](int n) {
    ++pasos;
    return Resultado<int>(2 * n);
  };
  // 4 is doubled to 8, then 8 + 1 gives 9. `doble` runs once.
  EXPECT_EQ(*Resultado<int>(4).and_then(doble).transform([](int n) { return n + 1; }), 9);
  EXPECT_EQ(pasos, 1);

  zavel::Error error = fallo("no", Clase::no_encontrada);
  error.posicion = zavel::Posicion{3, 40};
  // An error skips both steps, and its kind and position {3, 40} pass through unchanged.
  auto r = Resultado<int>(error).and_then(doble).transform([](int n) { return n + 1; });
  EXPECT_EQ(pasos, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no");
  EXPECT_EQ(r.clase(), Clase::no_encontrada);
  EXPECT_EQ(r.posicion(), (zavel::Posicion{3, 40}));

  // On a `Resultado<void>` the continuation takes no argument, and an error skips it just the
  // same.
  auto tras_vacio = Resultado<void>(fallo("vacío")).and_then([&] { return doble(1); });
  EXPECT_EQ(pasos, 1);
  EXPECT_EQ(tras_vacio.error(), "vacío");
  // A successful void result runs the lambda: 2 × 5 = 10. This raises `pasos` to 2, which is not
  // checked.
  EXPECT_EQ(*Resultado<void>().and_then([&] { return doble(5); }), 10);
}

}  // namespace
