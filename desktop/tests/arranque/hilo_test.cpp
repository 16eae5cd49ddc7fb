/*
 * Checks correr_en_hilo_propio: it runs the body on a separate named thread with the given stack
 * size and returns only after the body has run; if the thread cannot be created, it returns the
 * system error and never runs the body.
 */
#include "plataforma/hilo.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

TEST(HiloPropio, CorreElCuerpoConSuNombreYEspera) {
  std::thread::id visto;
  std::string nombre;
  auto r = plataforma::correr_en_hilo_propio("un-nombre-muy-largo-de-hilo", 1 << 20, [&] {
    visto = std::this_thread::get_id();
    char n[32] = {};
    pthread_getname_np(pthread_self(), n, sizeof n);
    nombre = n;
  });
  ASSERT_TRUE(r);
  EXPECT_NE(visto, std::thread::id());
  EXPECT_NE(visto, std::this_thread::get_id());
  EXPECT_EQ(nombre, "un-nombre-muy-l");  // cut to the system's 15 bytes
}

TEST(HiloPropio, SiNoSePuedeCrearDevuelveElErrorDelSistemaSinCorrerElCuerpo) {
  bool corrio = false;
  // More stack than the address space can hold.
  auto r =
      plataforma::correr_en_hilo_propio("sin-pila", std::size_t(1) << 60, [&] { corrio = true; });
  ASSERT_FALSE(r);
  EXPECT_FALSE(corrio);
  // The error text carries the operating system's error number in this form.
  EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
}
