#include "comandos/acceso_espera.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "comandos/acceso_frases.hpp"
#include "comandos/acceso_tabla.hpp"
#include "marco/runtime.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/escucha_tcp.hpp"

namespace zavel::comandos {

namespace {

using namespace acceso;

using Reloj = std::chrono::steady_clock;

constexpr std::string_view kFinDeCabecera = "\r\n\r\n";

// One accepted connection whose head is still arriving.
struct EnCurso {
  plataforma::ConexionTcp conexion;
  Reloj::time_point vence;
  std::string cabecera;  // at most kBufferDeCabecera bytes
};

// Takes what has arrived on the connection without waiting. True once the head is over: the
// buffer is full, the peer stopped sending, receiving failed or the blank line has arrived.
bool leer_lo_llegado(EnCurso& c, std::span<std::uint8_t> trozo) {
  while (c.cabecera.size() < kBufferDeCabecera) {
    auto recibidos =
        c.conexion.recibir_sin_esperar(trozo.subspan(0, kBufferDeCabecera - c.cabecera.size()));
    if (!recibidos) return true;                // receiving failed
    if (!recibidos->has_value()) return false;  // nothing more for now
    if (**recibidos == 0) return true;          // the peer stopped sending
    // Only the new bytes, and the three before them, can complete the blank line.
    const std::size_t desde = c.cabecera.size() >= 3 ? c.cabecera.size() - 3 : 0;
    c.cabecera.append(reinterpret_cast<const char*>(trozo.data()), **recibidos);
    if (std::string_view(c.cabecera).substr(desde).find(kFinDeCabecera) != std::string_view::npos) {
      return true;
    }
  }
  return true;
}

}  // namespace

bool es_caracter_de_consulta(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return true;
  if (byte >= 'A' && byte <= 'Z') return true;
  if (byte >= 'a' && byte <= 'z') return true;
  switch (byte) {
    case '%':
    case '&':
    case '+':
    case '-':
    case '.':
    case '=':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> consulta_de_la_cabecera(std::string_view cabecera) {
  if (!nucleo::es_utf8_valido(cabecera)) return std::nullopt;
  std::string_view linea = cabecera.substr(0, cabecera.find('\n'));
  if (linea.size() < cabecera.size() && linea.ends_with('\r')) linea.remove_suffix(1);

  // Split at every space: two spaces in a row make an empty piece.
  const std::size_t primer_espacio = linea.find(' ');
  if (primer_espacio == std::string_view::npos) return std::nullopt;
  if (linea.substr(0, primer_espacio) != "GET") return std::nullopt;
  std::string_view destino = linea.substr(primer_espacio + 1);
  destino = destino.substr(0, destino.find(' '));

  if (!destino.starts_with(kInicioDelDestino)) return std::nullopt;
  const std::string_view consulta = destino.substr(kInicioDelDestino.size());
  if (consulta.empty() || consulta.size() > kLargoMaximoDeConsulta) return std::nullopt;
  const bool permitida = std::all_of(consulta.begin(), consulta.end(), [](char c) {
    return es_caracter_de_consulta(static_cast<std::uint8_t>(c));
  });
  if (!permitida) return std::nullopt;
  return std::string(consulta);
}

std::string respuesta_al_navegador(bool encontrada) {
  const std::string_view pagina = encontrada ? kPaginaEncontrada : kPaginaNoEncontrada;
  std::string r = "HTTP/1.1 ";
  r += encontrada ? "200 OK" : "404 Not Found";
  r += "\r\nContent-Type: text/html; charset=utf-8"
       "\r\nCache-Control: no-store"
       "\r\nReferrer-Policy: no-referrer"
       "\r\nContent-Security-Policy: default-src 'none'"
       "\r\nConnection: close"
       "\r\nContent-Length: ";
  r += std::to_string(pagina.size());
  r += "\r\n\r\n";
  r += pagina;
  return r;
}

// Connections are served side by side from one thread, each with its own time for its head,
// so a peer that trickles or stays silent never holds back the browser's request.
Resultado<std::string> esperar_vuelta_de_acceso(std::uint16_t puerto,
                                                std::chrono::milliseconds plazo) {
  auto tomada = escuchas_de_acceso().tomar(puerto);
  if (!tomada) return std::move(tomada).como_error();
  plataforma::EscuchaTcp escucha = std::move(tomada).valor();
  if (auto r = escucha.poner_no_bloqueante(); !r) return std::move(r).como_error();

  const auto limite = Reloj::now() + plazo;
  std::vector<std::uint8_t> trozo(kBufferDeCabecera);
  std::vector<EnCurso> en_curso;
  std::vector<plataforma::ConexionTcp*> vigiladas;
  for (;;) {
    while (en_curso.size() < kConexionesALaVez) {
      auto aceptada = escucha.aceptar();
      if (!aceptada) return fallo(std::string(kEscuchaFallo) + aceptada.error());
      if (!aceptada->has_value()) break;
      // Anything but a local peer is dropped unanswered (closed as it goes out of scope).
      if (!plataforma::es_de_loopback((*aceptada)->par)) continue;
      en_curso.push_back(
          EnCurso{std::move((*aceptada)->conexion), Reloj::now() + kTiempoDeCabecera, {}});
    }

    for (auto c = en_curso.begin(); c != en_curso.end();) {
      const bool completa = leer_lo_llegado(*c, trozo);
      if (!completa && Reloj::now() < c->vence) {
        ++c;
        continue;
      }
      auto consulta = consulta_de_la_cabecera(c->cabecera);
      // A few hundred bytes on a fresh socket: they fit its send buffer, so this never waits.
      (void)c->conexion.enviar_todo(respuesta_al_navegador(consulta.has_value()));
      c->conexion.cerrar();
      if (consulta) return std::move(*consulta);
      c = en_curso.erase(c);
    }

    const auto ahora = Reloj::now();
    if (ahora >= limite) return fallo(std::string(kSinRespuesta));
    // The application is ending: nobody waits for the sign-in any more.
    if (marco::Runtime::global().parada_pedida()) throw marco::TareaCancelada();
    auto hasta = std::min(limite, ahora + kPausa);
    vigiladas.clear();
    for (auto& c : en_curso) {
      hasta = std::min(hasta, c.vence);
      vigiladas.push_back(&c.conexion);
    }
    // At the limit of connections, new ones wait in the system's queue until one is done.
    const plataforma::EscuchaTcp* con_escucha =
        en_curso.size() < kConexionesALaVez ? &escucha : nullptr;
    const auto espera = std::chrono::ceil<std::chrono::milliseconds>(hasta - ahora);
    if (auto r = plataforma::esperar_algo_que_leer(con_escucha, vigiladas, espera); !r) {
      return fallo(std::string(kEscuchaFallo) + r.error());
    }
  }
}

}  // namespace zavel::comandos
