/*
 * Converts a reply's expected size into bytes and waits on the global budget for them. The
 * byte-count overload goes through sitio_de_texto, which adds 4096 bytes for the other members
 * before calling marco::coste_de_respuesta.
 */
#include "archivos/reserva_de_respuesta.hpp"

#include "archivos/base64.hpp"
#include "marco/presupuesto.hpp"

namespace zavel::archivos {

namespace {

// Room for the reply's other members.
constexpr std::uint64_t kMiembros = 4096;

}  // namespace

asio::awaitable<void> reservar_para_texto(marco::Llamada& llamada, std::uint64_t bytes_de_texto) {
  co_await reservar_para_texto(llamada, sitio_de_texto(bytes_de_texto));
}

Sitio sitio_de_texto(std::uint64_t bytes_de_texto) {
  return {marco::coste_de_respuesta(bytes_de_texto + kMiembros)};
}

asio::awaitable<void> reservar_para_texto(marco::Llamada& llamada, Sitio sitio) {
  co_await marco::Presupuesto::global().reservar_para(llamada.respuesta, sitio.bytes);
}

// Twice the bytes covers the shared memory and the page's copy; the encoded text and the members
// come on top.
Sitio sitio_de_base64_en_memoria(std::uint64_t bytes) {
  return {2 * bytes + largo_base64(bytes) + marco::coste_de_respuesta(kMiembros)};
}

}  // namespace zavel::archivos
