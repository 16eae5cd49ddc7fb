// A bare TCP client on 127.0.0.1 that speaks to the sign-in listener the way a browser would.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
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

// A peer that trickles: on its own thread it connects and sends `texto` one byte every
// `paso`, until the server closes the connection or the object is destroyed.
class Goteo {
 public:
  Goteo(std::uint16_t puerto, std::string texto, std::chrono::milliseconds paso);
  ~Goteo();
  Goteo(const Goteo&) = delete;
  Goteo& operator=(const Goteo&) = delete;

  // How long after connecting the server closed the connection, or nullopt when it has not
  // within `limite`.
  std::optional<std::chrono::milliseconds> cortado_tras(std::chrono::milliseconds limite);

 private:
  std::atomic<bool> parar_{false};
  std::future<std::optional<std::chrono::milliseconds>> hilo_;
};

// One request on a new connection and the whole reply.
std::string pedir(std::uint16_t puerto, std::string_view peticion, bool cerrar_envio = false);

// True when a connection to the port is refused (nothing listens there).
bool conexion_rechazada(std::uint16_t puerto);

// The listener's two replies, written out in full.
extern const std::string kRespuesta200;
extern const std::string kRespuesta404;

}  // namespace prueba_acceso
