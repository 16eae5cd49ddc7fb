// Loopback TCP primitives, with a client on 127.0.0.1.
#include "plataforma/escucha_tcp.hpp"

#include <gtest/gtest.h>

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <thread>

using namespace std::chrono_literals;
using asio::ip::tcp;
using plataforma::DireccionDelPar;

namespace {

DireccionDelPar v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  DireccionDelPar p;
  p.familia = DireccionDelPar::Familia::ipv4;
  p.bytes[0] = a;
  p.bytes[1] = b;
  p.bytes[2] = c;
  p.bytes[3] = d;
  return p;
}

DireccionDelPar v6(std::array<std::uint8_t, 16> bytes) {
  DireccionDelPar p;
  p.familia = DireccionDelPar::Familia::ipv6;
  p.bytes = bytes;
  return p;
}

TEST(DireccionDelPar, LoopbackEs127Barra8OBien1) {
  struct Caso {
    DireccionDelPar par;
    bool loopback;
  };
  const Caso casos[] = {
      {v4(127, 0, 0, 1), true},
      {v4(127, 255, 255, 254), true},
      {v4(127, 0, 0, 0), true},
      {v4(126, 255, 255, 255), false},
      {v4(128, 0, 0, 1), false},
      {v4(10, 0, 0, 1), false},
      {v4(0, 0, 0, 0), false},
      {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), true},
      {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false},
      {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}), false},
      {v6({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false},
      {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}), false},
      {DireccionDelPar{}, false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(plataforma::es_de_loopback(caso.par), caso.loopback)
        << static_cast<int>(caso.par.familia) << " " << int(caso.par.bytes[0]);
  }
}

struct Loopback : ::testing::Test {
  Loopback() : cliente(io) {
    auto abierta = plataforma::EscuchaTcp::abrir_en_loopback();
    EXPECT_TRUE(abierta) << abierta.error();
    escucha.emplace(std::move(abierta).valor());
    auto p = escucha->puerto();
    EXPECT_TRUE(p);
    puerto = *p;
    EXPECT_TRUE(escucha->poner_no_bloqueante());
  }
  plataforma::ConexionAceptada aceptar() {
    for (int i = 0; i < 500; ++i) {
      auto a = escucha->aceptar();
      EXPECT_TRUE(a);
      if (a && a->has_value()) return std::move(**a);
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "no connection";
    std::abort();
  }

  std::optional<plataforma::EscuchaTcp> escucha;
  std::uint16_t puerto = 0;
  asio::io_context io;
  tcp::socket cliente;
};

TEST_F(Loopback, AceptarSinConexionNoEsperaYLuegoDaElPar) {
  EXPECT_NE(puerto, 0);
  auto nada = escucha->aceptar();
  ASSERT_TRUE(nada);
  EXPECT_FALSE(nada->has_value());

  cliente.connect(tcp::endpoint(asio::ip::address_v4::loopback(), puerto));
  auto entrante = aceptar();
  EXPECT_EQ(entrante.par.familia, DireccionDelPar::Familia::ipv4);
  EXPECT_EQ(entrante.par.bytes[0], 127);
  EXPECT_EQ(entrante.par.bytes[3], 1);

  // The accepted socket blocks, so the receive time-out is what ends a silent read.
  ASSERT_TRUE(entrante.conexion.poner_tiempo_de_recepcion(100ms));
  std::array<std::uint8_t, 16> buffer{};
  auto r = entrante.conexion.recibir(buffer);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Resource temporarily unavailable (os error 11)");

  cliente.write_some(asio::buffer("hola", 4));
  auto leidos = entrante.conexion.recibir(buffer);
  ASSERT_TRUE(leidos);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + *leidos), "hola");
  cliente.shutdown(tcp::socket::shutdown_send);
  auto fin = entrante.conexion.recibir(buffer);
  ASSERT_TRUE(fin);
  EXPECT_EQ(*fin, 0u);
}

// The wait wakes for a waiting connection and for bytes, long before its time is up; the
// receive without waiting tells "nothing yet" from the peer's end.
TEST_F(Loopback, LaEsperaDespiertaConLoQueLlegaYRecibirNoEspera) {
  const auto rapido = [](auto&& esperar) {
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_TRUE(esperar());
    return std::chrono::steady_clock::now() - inicio < 5s;
  };
  cliente.connect(tcp::endpoint(asio::ip::address_v4::loopback(), puerto));
  EXPECT_TRUE(rapido([&] { return plataforma::esperar_algo_que_leer(&*escucha, {}, 20s); }));
  auto entrante = aceptar();
  plataforma::ConexionTcp* conexiones[] = {&entrante.conexion};

  std::array<std::uint8_t, 16> buffer{};
  auto nada = entrante.conexion.recibir_sin_esperar(buffer);
  ASSERT_TRUE(nada);
  EXPECT_FALSE(nada->has_value());

  cliente.write_some(asio::buffer("hola", 4));
  EXPECT_TRUE(rapido([&] { return plataforma::esperar_algo_que_leer(nullptr, conexiones, 20s); }));
  auto leidos = entrante.conexion.recibir_sin_esperar(buffer);
  ASSERT_TRUE(leidos && leidos->has_value());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + **leidos), "hola");

  cliente.shutdown(tcp::socket::shutdown_send);
  EXPECT_TRUE(rapido([&] { return plataforma::esperar_algo_que_leer(nullptr, conexiones, 20s); }));
  auto fin = entrante.conexion.recibir_sin_esperar(buffer);
  ASSERT_TRUE(fin && fin->has_value());
  EXPECT_EQ(**fin, 0u);
}

TEST_F(Loopback, EnviarAUnParQueSeFueFallaSinTerminarElProceso) {
  cliente.connect(tcp::endpoint(asio::ip::address_v4::loopback(), puerto));
  auto entrante = aceptar();
  cliente.close();
  const std::string bloque(64 * 1024, 'x');
  bool fallo = false;
  for (int i = 0; i < 100 && !fallo; ++i) fallo = !entrante.conexion.enviar_todo(bloque);
  EXPECT_TRUE(fallo);
}

TEST_F(Loopback, SinLaEscuchaSeRechazanLasConexiones) {
  escucha.reset();
  asio::error_code ec;
  cliente.connect(tcp::endpoint(asio::ip::address_v4::loopback(), puerto), ec);
  EXPECT_EQ(ec, asio::error::connection_refused);
}

}  // namespace
