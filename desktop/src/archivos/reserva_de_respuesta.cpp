#include "archivos/reserva_de_respuesta.hpp"

#include "marco/presupuesto.hpp"

namespace zavel::archivos {

namespace {

// Room for the reply's other members.
constexpr std::uint64_t kMiembros = 4096;

}  // namespace

asio::awaitable<void> reservar_para_texto(marco::Llamada& llamada, std::uint64_t bytes_de_texto) {
  co_await marco::Presupuesto::global().reservar_para(
      llamada.respuesta, marco::coste_de_respuesta(bytes_de_texto + kMiembros));
}

}  // namespace zavel::archivos
