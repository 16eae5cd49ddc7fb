// Sign-in return channel: the page opens a loopback listener, sends the user to the sign-in
// bridge page in the system browser, and waits for the browser to come back with the result.
#include <algorithm>
#include <string>

#include "comandos/abridor_del_sistema.hpp"
#include "comandos/acceso.hpp"
#include "comandos/acceso_espera.hpp"
#include "comandos/acceso_frases.hpp"
#include "comandos/acceso_tabla.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/en_el_pool.hpp"
#include "comandos/ordenes.hpp"
#include "marco/aplicacion.hpp"
#include "plataforma/escucha_tcp.hpp"

#ifndef ZAVEL_SITIO
#error "ZAVEL_SITIO (host name of the product site) must be set by the build"
#endif

namespace zavel::comandos {

namespace {

using namespace acceso;

// The bridge page's address and the fragment mark; the page carries its own address after it.
constexpr std::string_view kPrefijoDelPuente = "https://" ZAVEL_SITIO "/acceso#";

// Only the product's own bridge page, with printable ASCII and no space.
bool es_direccion_del_puente(const std::string& direccion) {
  if (direccion.size() < kPrefijoDelPuente.size()) return false;
  if (!direccion.starts_with(kPrefijoDelPuente)) return false;
  if (direccion.size() > kLargoMaximoDeDireccion) return false;
  return std::all_of(direccion.begin(), direccion.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x21 && b <= 0x7E;
  });
}

// Starts the system browser on an address; the system's own error is not shown.
Resultado<void> abrir_en_navegador(const AbridorDelSistema& abridor, const std::string& direccion) {
  if (!abridor.abrir || !abridor.abrir(direccion)) return fallo(std::string(kNavegadorNoAbre));
  return {};
}

// The deadline registered in the application's state, or the real one.
std::chrono::milliseconds plazo_de_la_espera(const marco::Llamada& llamada) {
  if (llamada.app != nullptr) {
    if (auto registrado = llamada.app->estado().buscar<PlazoDeAcceso>()) return registrado->plazo;
  }
  return kPlazo;
}

}  // namespace

std::string_view prefijo_del_puente() { return kPrefijoDelPuente; }

ResultadoDeOrden zv_acceso_abrir(marco::Llamada& llamada) {
  auto url = argumento<std::string>(llamada, "url");
  if (!url) return std::move(url).como_error();
  if (!es_direccion_del_puente(*url)) return fallo(std::string(kSoloSuPagina), Clase::rechazada);
  return abrir_en_navegador(abridor_del_sistema(llamada), *url).and_then(nulo);
}

ResultadoDeOrden zv_acceso_escuchar(marco::Llamada&) {
  auto escucha = plataforma::EscuchaTcp::abrir_en_loopback();
  if (!escucha) return fallo(std::string(kEscuchaNoAbre) + escucha.error());
  auto puerto = escucha->puerto();
  if (!puerto) return std::move(puerto).como_error();
  try {
    return escuchas_de_acceso()
        .reemplazar(*puerto, std::move(escucha).valor())
        .and_then([p = *puerto] {
          return json({{"puerto", p}});
        });
  } catch (const std::exception&) {
    // Aborted inside the table's lock, which is now broken.
    return fallo(std::string(kEstadoInutilizable), Clase::fallo_de_tarea);
  }
}

asio::awaitable<ResultadoDeOrden> zv_acceso_esperar(marco::Llamada& llamada) {
  auto puerto = argumento<std::uint16_t>(llamada, "puerto");
  if (!puerto) co_return std::move(puerto).como_error();
  auto esperar = [p = *puerto, plazo = plazo_de_la_espera(llamada)] {
    return esperar_vuelta_de_acceso(p, plazo).and_then(
        [](const std::string& consulta) { return json(consulta); });
  };
  co_return co_await en_el_pool(kNoSePudoEsperar, esperar);
}

}  // namespace zavel::comandos
