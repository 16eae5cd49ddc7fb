// A bare TCP client on 127.0.0.1 that speaks to the sign-in listener the way a browser would.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace prueba_acceso {

class Cliente {
 public:
  // Connects; the listener's queue takes the connection even before anyone accepts it.
  explicit Cliente(std::uint16_t puerto);

  // Sends every byte; false when the peer has gone.
  bool enviar(std::string_view datos);
  void cerrar_envio();
  void cerrar();
  // Everything the server sends until it closes, or until `limite` passes.
  std::string leer_hasta_el_cierre(std::chrono::milliseconds limite = std::chrono::seconds(20));

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
};

// One request on a new connection and the whole reply.
std::string pedir(std::uint16_t puerto, std::string_view peticion, bool cerrar_envio = false);

// True when a connection to the port is refused (nothing listens there).
bool conexion_rechazada(std::uint16_t puerto);

// The listener's two replies, written out in full.
extern const std::string kRespuesta200;
extern const std::string kRespuesta404;

}  // namespace prueba_acceso
