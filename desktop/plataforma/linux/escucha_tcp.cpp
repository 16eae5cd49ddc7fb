#include "plataforma/escucha_tcp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

// Linux hands errors already pending on a new connection to accept() itself; they concern that
// one connection, not the listener, so they count as "nothing accepted this time".
bool es_error_de_la_conexion_entrante(int numero) {
  // Any errno not listed here is treated as a fault of the listener and returned as an error.
  switch (numero) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool es_de_loopback(const DireccionDelPar& direccion) {
  switch (direccion.familia) {
    case DireccionDelPar::Familia::ipv4:
      return direccion.bytes[0] == 127;
    case DireccionDelPar::Familia::ipv6: {
      for (std::size_t i = 0; i < 15; ++i) {
        if (direccion.bytes[i] != 0) return false;
      }
      return direccion.bytes[15] == 1;
    }
    case DireccionDelPar::Familia::otra:
      break;
  }
  return false;
}

zavel::Resultado<void> ConexionTcp::poner_tiempo_de_recepcion(std::chrono::milliseconds tiempo) {
  timeval tv{};
  // For example, 1500 ms gives tv_sec 1 and tv_usec 500000. A zero timeout means waiting with no
  // limit. When the timeout runs out, `recv` fails with EAGAIN, which `recibir` returns as an
  // error.
  tv.tv_sec = static_cast<time_t>(tiempo.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((tiempo.count() % 1000) * 1000);
  if (::setsockopt(socket_.numero(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0) {
    return ultimo_error_del_sistema();
  }
  return {};
}

zavel::Resultado<std::size_t> ConexionTcp::recibir(std::span<std::uint8_t> destino) {
  for (;;) {
    const ssize_t n = ::recv(socket_.numero(), destino.data(), destino.size(), 0);
    // 0 means the peer closed the connection, or that `destino` is empty.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return ultimo_error_del_sistema();
  }
}

zavel::Resultado<std::optional<std::size_t>> ConexionTcp::recibir_sin_esperar(
    std::span<std::uint8_t> destino) {
  for (;;) {
    const ssize_t n = ::recv(socket_.numero(), destino.data(), destino.size(), MSG_DONTWAIT);
    if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
    // An empty optional means nothing is waiting right now; a contained 0 means the peer closed.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    if (errno != EINTR) return ultimo_error_del_sistema();
  }
}

zavel::Resultado<void> ConexionTcp::enviar_todo(std::string_view datos) {
  while (!datos.empty()) {
    // MSG_NOSIGNAL turns writing to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(socket_.numero(), datos.data(), datos.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ultimo_error_del_sistema();
    }
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

zavel::Resultado<EscuchaTcp> EscuchaTcp::abrir_en_loopback() {
  Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.abierto()) return ultimo_error_del_sistema();
  sockaddr_in direccion{};
  direccion.sin_family = AF_INET;
  // Port 0 lets the kernel pick a free port; `puerto` reports which one.
  direccion.sin_port = 0;
  // The address must be in network byte order.
  direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.numero(), reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion) <
      0) {
    return ultimo_error_del_sistema();
  }
  // A deep queue: a connection waits there unanswered until the one in hand is done.
  if (::listen(socket.numero(), SOMAXCONN) < 0) return ultimo_error_del_sistema();
  return EscuchaTcp(std::move(socket));
}

zavel::Resultado<std::uint16_t> EscuchaTcp::puerto() const {
  sockaddr_in direccion{};
  socklen_t largo = sizeof direccion;
  if (::getsockname(socket_.numero(), reinterpret_cast<sockaddr*>(&direccion), &largo) < 0) {
    return ultimo_error_del_sistema();
  }
  // The port comes back in network order and is converted to host order.
  return static_cast<std::uint16_t>(ntohs(direccion.sin_port));
}

zavel::Resultado<void> EscuchaTcp::poner_no_bloqueante() {
  const int banderas = ::fcntl(socket_.numero(), F_GETFL);
  // The other flags are kept. Once the listener is non-blocking, `aceptar` returns an empty
  // optional instead of waiting.
  if (banderas < 0 || ::fcntl(socket_.numero(), F_SETFL, banderas | O_NONBLOCK) < 0) {
    return ultimo_error_del_sistema();
  }
  return {};
}

zavel::Resultado<std::optional<ConexionAceptada>> EscuchaTcp::aceptar() {
  sockaddr_storage par{};
  socklen_t largo = sizeof par;
  // accept4 without SOCK_NONBLOCK: the new socket is blocking whatever the listener is.
  const int descriptor =
      ::accept4(socket_.numero(), reinterpret_cast<sockaddr*>(&par), &largo, SOCK_CLOEXEC);
  if (descriptor < 0) {
    const int numero = errno;
    // EAGAIN and EWOULDBLOCK are both checked because they are not guaranteed to be the same
    // value.
    if (numero == EAGAIN || numero == EWOULDBLOCK || es_error_de_la_conexion_entrante(numero)) {
      return std::optional<ConexionAceptada>();
    }
    return error_del_sistema(numero);
  }
  ConexionAceptada aceptada{ConexionTcp(Descriptor(descriptor)), {}};
  if (par.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&par);
    aceptada.par.familia = DireccionDelPar::Familia::ipv4;
    std::memcpy(aceptada.par.bytes.data(), &v4->sin_addr.s_addr, 4);
  } else if (par.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&par);
    aceptada.par.familia = DireccionDelPar::Familia::ipv6;
    std::memcpy(aceptada.par.bytes.data(), v6->sin6_addr.s6_addr, 16);
  }
  return std::optional<ConexionAceptada>(std::move(aceptada));
}

zavel::Resultado<void> esperar_algo_que_leer(const EscuchaTcp* escucha,
                                             std::span<ConexionTcp* const> conexiones,
                                             std::chrono::milliseconds tiempo) {
  std::vector<pollfd> vigilados;
  vigilados.reserve(conexiones.size() + 1);
  // Nothing says which descriptor became ready, so callers then try `aceptar` and
  // `recibir_sin_esperar` on each of them.
  if (escucha != nullptr) vigilados.push_back(pollfd{escucha->socket_.numero(), POLLIN, 0});
  for (const ConexionTcp* c : conexiones) {
    vigilados.push_back(pollfd{c->socket_.numero(), POLLIN, 0});
  }
  // A negative time becomes 0, which returns at once instead of poll's wait without limit; a time
  // above INT_MAX ms is capped.
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(tiempo.count(), 0, INT_MAX);
  // An interrupted poll counts as a normal wakeup and returns success.
  if (::poll(vigilados.data(), vigilados.size(), static_cast<int>(ms)) < 0 && errno != EINTR) {
    return ultimo_error_del_sistema();
  }
  return {};
}

}  // namespace plataforma
