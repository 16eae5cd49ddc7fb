#include "comandos/acceso_espera.hpp"


#include <algorithm>
#include <atomic>
#include <span>
#include <thread>
#include <vector>

#include "comandos/acceso_tabla.hpp"
#include "comandos/acceso_textos.hpp"
#include "marco/runtime.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/escucha_tcp.hpp"

namespace zavel::comandos {

namespace {

using namespace acceso;

#ifdef ZAVEL_COSTURAS_DE_PRUEBA
std::atomic<std::int64_t> plazo_de_prueba_ms{-1};
#endif

std::chrono::milliseconds plazo() {
#ifdef ZAVEL_COSTURAS_DE_PRUEBA
  const std::int64_t ms = plazo_de_prueba_ms.load();
  if (ms >= 0) return std::chrono::milliseconds(ms);
#endif
  return kPlazo;
}

constexpr std::string_view kFinDeCabecera = "\r\n\r\n";

// Reads until the buffer is full, the peer stops sending, receiving fails (the time-out
// included) or the head's blank line has arrived. Answers how many bytes are held.
std::size_t leer_cabecera(plataforma::ConexionTcp& conexion, std::span<std::uint8_t> buffer) {
  std::size_t lleno = 0;
  while (lleno < buffer.size()) {
    auto recibidos = conexion.recibir(buffer.subspan(lleno));
    if (!recibidos || *recibidos == 0) break;
    // Only the new bytes, and the three before them, can complete the blank line.
    const std::size_t desde = lleno >= 3 ? lleno - 3 : 0;
    lleno += *recibidos;
    const std::string_view vistos(reinterpret_cast<const char*>(buffer.data()) + desde,
                                  lleno - desde);
    if (vistos.find(kFinDeCabecera) != std::string_view::npos) break;
  }
  return lleno;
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

Resultado<std::string> esperar_vuelta_de_acceso(std::uint16_t puerto) {
  auto tomada = escuchas_de_acceso().tomar(puerto);
  if (!tomada) return std::move(tomada).como_error();
  plataforma::EscuchaTcp escucha = std::move(tomada).valor();
  if (auto r = escucha.poner_no_bloqueante(); !r) return std::move(r).como_error();

  const auto limite = std::chrono::steady_clock::now() + plazo();
  std::vector<std::uint8_t> buffer(kBufferDeCabecera);
  for (;;) {
    auto aceptada = escucha.aceptar();
    if (!aceptada) return fallo(std::string(kEscuchaFallo) + aceptada.error());
    if (!aceptada->has_value()) {
      if (std::chrono::steady_clock::now() >= limite) return fallo(std::string(kSinRespuesta));
      // The application is ending: nobody waits for the sign-in any more.
      if (marco::Runtime::global().parada_pedida()) throw marco::TareaCancelada();
      std::this_thread::sleep_for(kPausa);
      continue;
    }
    plataforma::ConexionAceptada& entrante = **aceptada;
    // Anything but a local peer is dropped unanswered (closed as it goes out of scope).
    if (!plataforma::es_de_loopback(entrante.par)) continue;

    plataforma::ConexionTcp& conexion = entrante.conexion;
    (void)conexion.poner_bloqueante();
    (void)conexion.poner_tiempo_de_recepcion(kTiempoDeRecepcion);
    const std::size_t lleno = leer_cabecera(conexion, buffer);
    auto consulta = consulta_de_la_cabecera(
        std::string_view(reinterpret_cast<const char*>(buffer.data()), lleno));
    (void)conexion.enviar_todo(respuesta_al_navegador(consulta.has_value()));
    conexion.cerrar();
    if (consulta) return std::move(*consulta);
  }
}

#ifdef ZAVEL_COSTURAS_DE_PRUEBA
void prueba::poner_plazo_de_espera(std::optional<std::chrono::milliseconds> plazo) {
  plazo_de_prueba_ms.store(plazo ? plazo->count() : -1);
}
#endif

}  // namespace zavel::comandos
