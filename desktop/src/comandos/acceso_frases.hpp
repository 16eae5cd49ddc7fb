// The sign-in return channel's own sentences and fixed values.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace zavel::comandos::acceso {

// Sentences ending in a period are shown to the user as they stand; those ending in ": " are
// prefixes that get the system's error text appended, as the wait does with kEscuchaFallo.
inline constexpr std::string_view kSoloSuPagina = "Zavel sólo abre aquí su página de acceso.";
inline constexpr std::string_view kNavegadorNoAbre = "No se pudo abrir el navegador del sistema.";
inline constexpr std::string_view kEscuchaNoAbre = "no se pudo abrir la escucha local: ";
inline constexpr std::string_view kEstadoInutilizable = "el estado del acceso quedó inutilizable";
inline constexpr std::string_view kNingunaEntrada = "No hay ninguna entrada en curso.";
inline constexpr std::string_view kEscuchaFallo = "la escucha local falló: ";
inline constexpr std::string_view kSinRespuesta = "Han pasado más de diez minutos sin respuesta.";
inline constexpr std::string_view kNoSePudoEsperar = "no se pudo esperar la vuelta del acceso: ";

inline constexpr std::size_t kLargoMaximoDeDireccion = 2048;
// The default length of the whole wait for the browser's return; once it has passed the wait fails
// with kSinRespuesta.
inline constexpr std::chrono::seconds kPlazo{600};
static_assert(kPlazo == std::chrono::minutes(10), "kSinRespuesta names the wait in words");
// The longest single sleep of the wait, so a stop request or a deadline is noticed within about
// 200 ms.
inline constexpr std::chrono::milliseconds kPausa{200};
// The whole request head of one connection must arrive within this time, however it trickles.
inline constexpr std::chrono::milliseconds kTiempoDeCabecera{5000};
// Connections served side by side; the rest wait in the system's queue.
inline constexpr std::size_t kConexionesALaVez = 64;
// 1024 bytes more than kLargoMaximoDeConsulta, which leaves room for the request line and other
// headers around the longest accepted query.
inline constexpr std::size_t kBufferDeCabecera = 17408;
// A head whose path does not start with this gets the 404 page.
inline constexpr std::string_view kInicioDelDestino = "/acceso?";
inline constexpr std::size_t kLargoMaximoDeConsulta = 16384;

inline constexpr std::string_view kPaginaEncontrada =
    "<!doctype html><html lang=\"es\"><meta charset=\"utf-8\"><title>Zavel</title><body>"
    "<h1>Listo</h1><p>Ya puedes cerrar esta pestaña y volver a Zavel.</p><p lang=\"en\">Done. "
    "You can close this tab and go back to Zavel.</p></body></html>";
inline constexpr std::string_view kPaginaNoEncontrada =
    "<!doctype html><html><meta charset=\"utf-8\"><title>Zavel</title></html>";
// Pins the byte counts of both pages, so any edit to their text must be noticed here;
// Content-Length is still computed from size().
static_assert(kPaginaEncontrada.size() == 229);
static_assert(kPaginaNoEncontrada.size() == 70);

}  // namespace zavel::comandos::acceso
