/*
 * Checks that a CerrojoRompible guard breaks the lock for good only when an exception leaves the
 * guard's scope while it is held.
 */
#include "comandos/cerrojo_rompible.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using zavel::comandos::CerrojoRompible;

namespace {

TEST(CerrojoRompible, UnaExcepcionDentroLoRompeParaSiempre) {
  CerrojoRompible cerrojo;
  { EXPECT_FALSE(cerrojo.bloquear().roto()); }
  try {
    auto guarda = cerrojo.bloquear();
    throw std::runtime_error("a medias");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(cerrojo.bloquear().roto());
  EXPECT_TRUE(cerrojo.bloquear().roto());
}

// Taken and released normally while another exception unwinds: nothing was abandoned.
TEST(CerrojoRompible, UsarloMientrasOtraExcepcionSubeNoLoRompe) {
  CerrojoRompible cerrojo;
  struct AlSalir {
    CerrojoRompible& c;
    // This guard is taken and dropped inside a destructor that runs during unwinding, so it ends
    // normally.
    ~AlSalir() { auto guarda = c.bloquear(); }
  };
  try {
    AlSalir al_salir{cerrojo};
    throw std::runtime_error("otra cosa");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(cerrojo.bloquear().roto());
}

}  // namespace
