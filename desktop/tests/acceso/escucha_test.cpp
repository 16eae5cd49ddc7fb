// The sign-in listener through the page's commands, with a real client on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "cliente_http.hpp"
#include "comandos/acceso_espera.hpp"
#include "comandos/despachador.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"

using marco::prueba::AplicacionDePrueba;
using marco::prueba::Contestacion;
using nlohmann::json;
using prueba_acceso::Cliente;
using prueba_acceso::conexion_rechazada;
using prueba_acceso::Goteo;
using prueba_acceso::kRespuesta200;
using prueba_acceso::kRespuesta404;
using prueba_acceso::pedir;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNingunaEntrada = "No hay ninguna entrada en curso.";

struct Escucha : ::testing::Test {
  Escucha() { app.poner_manejador(zavel::comandos::despachar_comando); }

  std::uint16_t escuchar() {
    auto c = app.llamar("zv_acceso_escuchar", json::object());
    EXPECT_TRUE(c.ok) << c.json;
    auto v = json::parse(c.json);
    EXPECT_EQ(c.json, json({{"puerto", v.at("puerto")}}).dump());
    return v.at("puerto").get<std::uint16_t>();
  }
  std::future<Contestacion> esperar(std::uint16_t puerto) {
    return app.enviar("zv_acceso_esperar", json{{"puerto", puerto}});
  }
  static Contestacion resultado(std::future<Contestacion>& f,
                                std::chrono::milliseconds limite = 20s) {
    if (f.wait_for(limite) != std::future_status::ready) return {false, "\"(sin contestar)\""};
    return f.get();
  }
  static std::string peticion(std::string_view destino) {
    return "GET " + std::string(destino) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  }

  AplicacionDePrueba app;
};

TEST_F(Escucha, UnaPeticionQueCoincideResuelveConSuConsultaSinDescodificarla) {
  struct Caso {
    std::string peticion;
    bool cerrar_envio;
    std::string consulta;
  };
  const std::string larga(16384, 'a');
  const std::vector<Caso> casos = {
      {peticion("/acceso?s=1"), false, "s=1"},
      {peticion("/acceso?p=google&s=Ab-9_.~&t=x%20y+z&c=%2F"), false,
       "p=google&s=Ab-9_.~&t=x%20y+z&c=%2F"},
      {peticion("/acceso?" + larga), false, larga},
      // No version, and the peer ends its sending side.
      {"GET /acceso?s=1", true, "s=1"},
      {"GET /acceso?s=1\r\n\r\n", false, "s=1"},
      {"GET /acceso?e=x HTTP/1.1\n", true, "e=x"},
      // Only the first two pieces of the request line count.
      {"GET /acceso?s=2 HTTP/1.1 sobra\r\n\r\n", false, "s=2"},
  };
  for (const auto& caso : casos) {
    const std::uint16_t puerto = escuchar();
    auto espera = esperar(puerto);
    EXPECT_EQ(pedir(puerto, caso.peticion, caso.cerrar_envio), kRespuesta200)
        << caso.peticion.substr(0, 60);
    auto c = resultado(espera);
    EXPECT_TRUE(c.ok) << c.json;
    EXPECT_EQ(c.json, json(caso.consulta).dump()) << caso.peticion.substr(0, 60);
    EXPECT_TRUE(conexion_rechazada(puerto)) << "the wait closes its listener";
  }
}

TEST_F(Escucha, LasDemasPeticionesRecibenElNoEncontradoYLaEsperaSigue) {
  struct Caso {
    std::string peticion;
    bool cerrar_envio;
  };
  const std::vector<Caso> casos = {
      {peticion("/favicon.ico"), false},
      {peticion("/acceso?"), false},
      {peticion("/acceso"), false},
      {peticion("/acceso/?s=1"), false},
      {peticion("/ACCESO?s=1"), false},
      {"POST /acceso?s=1 HTTP/1.1\r\n\r\n", false},
      {"get /acceso?s=1 HTTP/1.1\r\n\r\n", false},
      {"GET  /acceso?s=1 HTTP/1.1\r\n\r\n", false},
      {"GET\t/acceso?s=1 HTTP/1.1\r\n\r\n", false},
      {peticion("/acceso?s=1/"), false},
      {peticion("/acceso?s=1?"), false},
      {peticion("/acceso?s=1!"), false},
      {peticion("/acceso?s=\xC3\xB1"), false},
      {peticion("/acceso?" + std::string(16385, 'a')), false},
      // Not UTF-8 after the request line: a stray byte, an overlong form, a surrogate.
      {"GET /acceso?s=1 HTTP/1.1\r\nX-Dato: \xFF\r\n\r\n", false},
      {"GET /acceso?s=1 HTTP/1.1\r\nX-Dato: \xC0\xAF\r\n\r\n", false},
      {"GET /acceso?s=1 HTTP/1.1\r\nX-Dato: \xED\xA0\x80\r\n\r\n", false},
      // A CR with no LF after it stays in the target.
      {"GET /acceso?s=1\r", true},
      {"GET", true},
      {"", true},
  };
  const std::uint16_t puerto = escuchar();
  auto espera = esperar(puerto);
  // Every connection is queued before the first is served; they are taken in order.
  std::vector<std::unique_ptr<Cliente>> clientes;
  for (const auto& caso : casos) {
    clientes.push_back(std::make_unique<Cliente>(puerto));
    clientes.back()->enviar(caso.peticion);
    if (caso.cerrar_envio) clientes.back()->cerrar_envio();
  }
  for (std::size_t i = 0; i < casos.size(); ++i) {
    EXPECT_EQ(clientes[i]->leer_hasta_el_cierre(), kRespuesta404)
        << casos[i].peticion.substr(0, 60);
  }
  EXPECT_EQ(espera.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(pedir(puerto, peticion("/acceso?s=fin")), kRespuesta200);
  auto c = resultado(espera);
  EXPECT_TRUE(c.ok) << c.json;
  EXPECT_EQ(c.json, "\"s=fin\"");
}

TEST_F(Escucha, UnParCalladoRecibeElNoEncontradoTrasCincoSegundos) {
  const std::uint16_t puerto = escuchar();
  auto espera = esperar(puerto);
  const auto inicio = std::chrono::steady_clock::now();
  Cliente callado(puerto);
  EXPECT_EQ(callado.leer_hasta_el_cierre(), kRespuesta404);
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, 4500ms);
  EXPECT_EQ(pedir(puerto, peticion("/acceso?s=1")), kRespuesta200);
  auto c = resultado(espera);
  EXPECT_EQ(c.json, "\"s=1\"");
}

// A head that would take minutes to trickle in: it never ends with its blank line in time.
std::string cabecera_interminable() {
  return "GET /favicon.ico HTTP/1.1\r\nX-Relleno: " + std::string(1000, 'a') + "\r\n\r\n";
}

// A local peer that sends a byte now and then holds neither the other requests nor itself
// past five seconds for its whole head.
TEST_F(Escucha, UnParQueGoteaNoRetieneLasDemasPeticiones) {
  const std::uint16_t puerto = escuchar();
  auto espera = esperar(puerto);
  Goteo goteo(puerto, cabecera_interminable(), 200ms);
  std::this_thread::sleep_for(500ms);

  const auto antes = std::chrono::steady_clock::now();
  EXPECT_EQ(pedir(puerto, peticion("/favicon.ico")), kRespuesta404);
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 6s);

  const auto cortado = goteo.cortado_tras(15s);
  ASSERT_TRUE(cortado) << "the trickling peer was never cut off";
  EXPECT_GE(*cortado, 4500ms);
  EXPECT_LT(*cortado, 7s);

  EXPECT_EQ(espera.wait_for(0s), std::future_status::timeout);
  Goteo otro(puerto, cabecera_interminable(), 200ms);
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(pedir(puerto, peticion("/acceso?s=1")), kRespuesta200);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 6s);
  EXPECT_EQ(resultado(espera).json, "\"s=1\"");
}

TEST_F(Escucha, ElPlazoVenceAunqueUnParSigaGoteando) {
  app.estado().poner(
      std::make_shared<zavel::comandos::PlazoDeAcceso>(zavel::comandos::PlazoDeAcceso{1s}));
  const std::uint16_t puerto = escuchar();
  auto f = esperar(puerto);
  Goteo goteo(puerto, cabecera_interminable(), 200ms);
  auto c = resultado(f, 3s);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "Han pasado más de diez minutos sin respuesta.");
  EXPECT_TRUE(conexion_rechazada(puerto));
}

TEST_F(Escucha, LaCabeceraSeLeeEnUnBufferFijo) {
  const std::uint16_t puerto = escuchar();
  auto espera = esperar(puerto);
  // A full buffer ends the read at once, long before the receive time-out.
  Cliente lleno(puerto);
  lleno.enviar(std::string(17408, 'A'));
  EXPECT_EQ(lleno.leer_hasta_el_cierre(3s), kRespuesta404);

  // Megabytes with no blank line: the listener stops reading, answers and drops the
  // connection, so the sender fails long before it has sent them all.
  Cliente enorme(puerto);
  auto envio = std::async(std::launch::async, [&] {
    const std::string mega(1 << 20, 'B');
    for (int i = 0; i < 64; ++i) {
      if (!enorme.enviar(mega)) return false;
    }
    return true;
  });
  ASSERT_EQ(envio.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(envio.get());
  enorme.cerrar();

  EXPECT_EQ(pedir(puerto, peticion("/acceso?s=1")), kRespuesta200);
  EXPECT_EQ(resultado(espera).json, "\"s=1\"");
}

TEST_F(Escucha, DoscientasConexionesCalladasNoImpidenLaVuelta) {
  const std::uint16_t puerto = escuchar();
  auto espera = esperar(puerto);
  std::vector<std::unique_ptr<Cliente>> callados;
  for (int i = 0; i < 200; ++i) callados.push_back(std::make_unique<Cliente>(puerto));
  std::this_thread::sleep_for(300ms);
  for (auto& c : callados) c->cerrar();
  EXPECT_EQ(pedir(puerto, peticion("/acceso?s=1")), kRespuesta200);
  auto c = resultado(espera, 10s);
  EXPECT_EQ(c.json, "\"s=1\"");
}

TEST_F(Escucha, EscucharDeNuevoCierraLaEscuchaAnterior) {
  const std::uint16_t primero = escuchar();
  const std::uint16_t segundo = escuchar();
  ASSERT_NE(primero, segundo);
  EXPECT_TRUE(conexion_rechazada(primero));
  auto a = esperar(primero);
  auto ca = resultado(a);
  EXPECT_FALSE(ca.ok);
  EXPECT_EQ(ca.texto(), kNingunaEntrada);

  auto b = esperar(segundo);
  EXPECT_EQ(pedir(segundo, peticion("/acceso?s=2")), kRespuesta200);
  EXPECT_EQ(resultado(b).json, "\"s=2\"");
}

TEST_F(Escucha, SinEscuchaParaElPuertoNoHayEntrada) {
  for (std::uint16_t puerto : {0, 1, 65535}) {
    auto f = esperar(puerto);
    auto c = resultado(f);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(), kNingunaEntrada) << puerto;
  }
}

TEST_F(Escucha, UnaEsperaEnCursoNoSeComparteNiLaTocaOtraEscucha) {
  const std::uint16_t puerto = escuchar();
  auto primera = esperar(puerto);
  // Once a request is answered, the first wait surely owns the listener.
  EXPECT_EQ(pedir(puerto, peticion("/favicon.ico")), kRespuesta404);

  auto segunda = esperar(puerto);
  auto c = resultado(segunda, 5s);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), kNingunaEntrada);

  // A new listener leaves the running wait alone; both waits run side by side.
  const std::uint16_t otro = escuchar();
  auto tercera = esperar(otro);
  EXPECT_EQ(pedir(otro, peticion("/acceso?s=otro")), kRespuesta200);
  EXPECT_EQ(resultado(tercera).json, "\"s=otro\"");
  EXPECT_EQ(primera.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(pedir(puerto, peticion("/acceso?s=primero")), kRespuesta200);
  EXPECT_EQ(resultado(primera).json, "\"s=primero\"");
}

// Each wait holds a thread of the blocking pool, not a worker of the runtime: with more waits
// running than there are workers, other task commands are still answered at once.
TEST_F(Escucha, LasEsperasNoOcupanLosTrabajadoresDelRuntime) {
  std::vector<std::uint16_t> puertos;
  std::vector<std::future<Contestacion>> esperas;
  for (int i = 0; i < 6; ++i) {
    puertos.push_back(escuchar());
    esperas.push_back(esperar(puertos.back()));
    // Once a request is answered, that wait owns its listener.
    EXPECT_EQ(pedir(puertos.back(), peticion("/favicon.ico")), kRespuesta404);
  }
  auto otra = esperar(1);
  auto c = resultado(otra, 5s);
  EXPECT_EQ(c.texto(), kNingunaEntrada);
  for (std::size_t i = 0; i < puertos.size(); ++i) {
    const std::string consulta = "s=" + std::to_string(i);
    EXPECT_EQ(pedir(puertos[i], peticion("/acceso?" + consulta)), kRespuesta200);
    EXPECT_EQ(resultado(esperas[i]).json, json(consulta).dump());
  }
}

TEST_F(Escucha, SinRespuestaEnElPlazoLaEsperaFallaYCierraLaEscucha) {
  app.estado().poner(
      std::make_shared<zavel::comandos::PlazoDeAcceso>(zavel::comandos::PlazoDeAcceso{300ms}));
  const std::uint16_t puerto = escuchar();
  auto f = esperar(puerto);
  // A request that does not match does not end the wait.
  EXPECT_EQ(pedir(puerto, peticion("/favicon.ico")), kRespuesta404);
  auto c = resultado(f, 10s);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "Han pasado más de diez minutos sin respuesta.");
  EXPECT_TRUE(conexion_rechazada(puerto));
}

// The listening socket is on 127.0.0.1 and nowhere else, as the system's own table shows.
TEST_F(Escucha, SoloEscuchaEn127001) {
  const std::uint16_t puerto = escuchar();
  std::ostringstream sufijo;
  sufijo << std::uppercase << std::hex;
  sufijo.width(4);
  sufijo.fill('0');
  sufijo << puerto;
  const std::string puerto_hex = ":" + sufijo.str();
  std::vector<std::string> locales;
  for (const char* tabla : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream f(tabla);
    std::string linea;
    std::getline(f, linea);
    while (std::getline(f, linea)) {
      std::istringstream campos(linea);
      std::string sl, local, remota, estado;
      campos >> sl >> local >> remota >> estado;
      if (estado == "0A" && local.ends_with(puerto_hex)) locales.push_back(local);
    }
  }
  EXPECT_EQ(locales, std::vector<std::string>{"0100007F" + puerto_hex});
}

TEST(CaracterDeConsulta, SoloLetrasCifrasYOchoSignos) {
  const std::string permitidos =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz%&+-.=_~";
  for (int b = 0; b < 256; ++b) {
    const bool esperado = permitidos.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(zavel::comandos::es_caracter_de_consulta(static_cast<std::uint8_t>(b)), esperado)
        << b;
  }
}

}  // namespace
