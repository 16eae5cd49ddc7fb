/*
 * Test-side TCP helpers for the sign-in listener on 127.0.0.1. Cliente owns its own io_context and
 * socket for synchronous sends and a time-bounded read until the server closes. Goteo runs a
 * byte-at-a-time sender on its own thread and reports when the server cut it off. kRespuesta200
 * and kRespuesta404 are the exact bytes that replies are compared against.
 */
#include "cliente_http.hpp"

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <thread>

namespace prueba_acceso {

using asio::ip::tcp;

// Compared byte for byte, headers included; the body holds non-ASCII text, so Content-Length
// counts UTF-8 bytes.
const std::string kRespuesta200 =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Cache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Content-Security-Policy: default-src 'none'\r\n"
    "Connection: close\r\n"
    "Content-Length: 229\r\n"
    "\r\n"
    "<!doctype html><html lang=\"es\"><meta charset=\"utf-8\"><title>Zavel</title><body><h1>Listo"
    "</h1><p>Ya puedes cerrar esta pestaña y volver a Zavel.</p><p lang=\"en\">Done. You can "
    "close this tab and go back to Zavel.</p></body></html>";

const std::string kRespuesta404 =
    "HTTP/1.1 404 Not Found\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Cache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Content-Security-Policy: default-src 'none'\r\n"
    "Connection: close\r\n"
    "Content-Length: 70\r\n"
    "\r\n"
    "<!doctype html><html><meta charset=\"utf-8\"><title>Zavel</title></html>";

Cliente::Cliente(std::uint16_t puerto) : socket_(io_) {
  // This overload throws if nothing accepts the connection.
  socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), puerto));
}

bool Cliente::enviar(std::string_view datos) {
  asio::error_code ec;
  // Writes until every byte is sent; the error-code form turns a reset peer into false instead of
  // an exception.
  asio::write(socket_, asio::buffer(datos.data(), datos.size()), ec);
  return !ec;
}

void Cliente::cerrar_envio() {
  asio::error_code ec;
  // Signals end of request to the server while keeping the read side open for its reply.
  socket_.shutdown(tcp::socket::shutdown_send, ec);
}

void Cliente::cerrar() {
  asio::error_code ec;
  socket_.close(ec);
}

std::string Cliente::leer_hasta_el_cierre(std::chrono::milliseconds limite) {
  std::string recibido;
  bool terminado = false;
  // A dynamic-buffer read ends only on an error, including end of stream, so everything the server
  // sends before closing accumulates.
  asio::async_read(socket_, asio::dynamic_buffer(recibido),
                   [&](const asio::error_code&, std::size_t) { terminado = true; });
  // Needed because an earlier run may have left io_ stopped.
  io_.restart();
  io_.run_for(limite);
  if (!terminado) {
    asio::error_code ec;
    // Cancelling completes the pending read, and run() drains it so the handler never touches
    // recibido or terminado after they go out of scope.
    socket_.cancel(ec);
    io_.restart();
    io_.run();
  }
  return recibido;
}

Goteo::Goteo(std::uint16_t puerto, std::string texto, std::chrono::milliseconds paso) {
  // The constructor waits on this, so the connection is queued at the listener before the test
  // goes on.
  std::promise<void> conectado;
  auto listo = conectado.get_future();
  hilo_ = std::async(std::launch::async, [this, puerto, texto = std::move(texto), paso,
                                          conectado = std::move(conectado)]() mutable {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), puerto));
    // write_some and read_some now return would_block instead of stalling the loop.
    socket.non_blocking(true);
    conectado.set_value();
    const auto inicio = std::chrono::steady_clock::now();
    std::size_t enviados = 0;
    while (!parar_) {
      asio::error_code ec;
      if (enviados < texto.size() &&
          socket.write_some(asio::buffer(&texto[enviados], 1), ec) == 1) {
        ++enviados;
      }
      // Whatever the server sent is dropped; its end (or a reset) is what counts.
      char basura[1024];
      // Drains whatever is readable. would_block means the connection is still open, while end of
      // stream or a reset means the server closed it, and the elapsed time is returned.
      do {
        socket.read_some(asio::buffer(basura), ec);
      } while (!ec);
      if (ec != asio::error::would_block) {
        return std::optional(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - inicio));
      }
      std::this_thread::sleep_for(paso);
    }
    return std::optional<std::chrono::milliseconds>();
  });
  listo.wait();
}

// The loop checks parar_ on every pass, so the thread ends within about one paso before the object
// goes.
Goteo::~Goteo() {
  parar_ = true;
  if (hilo_.valid()) hilo_.wait();
}

std::optional<std::chrono::milliseconds> Goteo::cortado_tras(std::chrono::milliseconds limite) {
  // A ready future means the thread returned, which without the destructor happens only when the
  // server closed the connection.
  if (hilo_.wait_for(limite) != std::future_status::ready) return std::nullopt;
  return hilo_.get();
}

std::string pedir(std::uint16_t puerto, std::string_view peticion, bool cerrar_envio) {
  Cliente cliente(puerto);
  cliente.enviar(peticion);
  if (cerrar_envio) cliente.cerrar_envio();
  return cliente.leer_hasta_el_cierre();
}

bool conexion_rechazada(std::uint16_t puerto) {
  asio::io_context io;
  tcp::socket socket(io);
  asio::error_code ec;
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), puerto), ec);
  // Only a refusal counts; any other error also yields false.
  return ec == asio::error::connection_refused;
}

}  // namespace prueba_acceso
