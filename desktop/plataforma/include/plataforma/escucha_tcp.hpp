// Loopback TCP for a one-shot local HTTP listener: a listener on 127.0.0.1 with a port the
// system picks, accept without blocking with the peer's address, receives on an accepted
// connection (blocking with a time-out, or without waiting), and one wait for whichever of a
// listener and its connections has something to read. The Windows backend serves the same
// contract with Windows Sockets.
//
// Thread rule for everything here: any thread, one thread at a time per socket.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "plataforma/descriptor.hpp"
#include "zavel/resultado.hpp"

namespace plataforma {

// A peer's IP address, in network byte order (4 bytes used for IPv4).
struct DireccionDelPar {
  enum class Familia { ipv4, ipv6, otra };
  Familia familia = Familia::otra;
  std::array<std::uint8_t, 16> bytes{};
};

// True for 127.0.0.0/8 and for ::1. Pure.
bool es_de_loopback(const DireccionDelPar& direccion);

class EscuchaTcp;

// An accepted connection.
class ConexionTcp {
 public:
  explicit ConexionTcp(Descriptor socket) : socket_(std::move(socket)) {}

  zavel::Resultado<void> poner_tiempo_de_recepcion(std::chrono::milliseconds tiempo);
  // Receives once into `destino`: the number of bytes, 0 when the peer ended its sending side,
  // or the system's description (a receive time-out included).
  zavel::Resultado<std::size_t> recibir(std::span<std::uint8_t> destino);
  // Receives once without waiting, whatever the socket's mode: the number of bytes, 0 when
  // the peer ended its sending side, nullopt when nothing has arrived, or the system's
  // description.
  zavel::Resultado<std::optional<std::size_t>> recibir_sin_esperar(std::span<std::uint8_t> destino);
  // Sends every byte; never raises a signal when the peer has gone.
  zavel::Resultado<void> enviar_todo(std::string_view datos);
  void cerrar() { socket_.cerrar(); }

 private:
  friend zavel::Resultado<void> esperar_algo_que_leer(const EscuchaTcp* escucha,
                                                      std::span<ConexionTcp* const> conexiones,
                                                      std::chrono::milliseconds tiempo);
  Descriptor socket_;
};

struct ConexionAceptada {
  ConexionTcp conexion;
  DireccionDelPar par;
};

// A listening TCP socket, closed when destroyed.
class EscuchaTcp {
 public:
  // Binds 127.0.0.1 with port 0 and listens. The error is the system's description.
  static zavel::Resultado<EscuchaTcp> abrir_en_loopback();

  // The port the system gave the socket. The error is the system's description.
  zavel::Resultado<std::uint16_t> puerto() const;
  zavel::Resultado<void> poner_no_bloqueante();
  // One accept. In non-blocking mode it does not wait and gives nullopt when no connection is
  // waiting. The connection comes back in blocking mode. The error is the system's description.
  zavel::Resultado<std::optional<ConexionAceptada>> aceptar();

 private:
  friend zavel::Resultado<void> esperar_algo_que_leer(const EscuchaTcp* escucha,
                                                      std::span<ConexionTcp* const> conexiones,
                                                      std::chrono::milliseconds tiempo);
  explicit EscuchaTcp(Descriptor socket) : socket_(std::move(socket)) {}
  Descriptor socket_;
};

// Waits at most `tiempo` until `escucha` (when not null) has a connection waiting or one of
// `conexiones` has something to read: bytes, its end or an error. A wait cut short by a
// signal counts as done; the caller looks again anyway. The error is the system's
// description.
zavel::Resultado<void> esperar_algo_que_leer(const EscuchaTcp* escucha,
                                             std::span<ConexionTcp* const> conexiones,
                                             std::chrono::milliseconds tiempo);

}  // namespace plataforma
