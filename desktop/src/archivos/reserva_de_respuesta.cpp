#include "archivos/reserva_de_respuesta.hpp"

#include <algorithm>

#include "archivos/nombre_de_proyecto.hpp"
#include "archivos/ruta_en_carpeta.hpp"
#include "marco/presupuesto.hpp"
#include "marco/runtime.hpp"
#include "plataforma/archivo_entero.hpp"

namespace zavel::archivos {

namespace {

// Base64 text of n bytes, with room for the reply's other members.
constexpr std::uint64_t kMiembros = 4096;
std::uint64_t texto_base64(std::uint64_t n) { return (n + 2) / 3 * 4 + kMiembros; }

}  // namespace

asio::awaitable<void> reservar_para_texto(marco::Llamada& llamada, std::uint64_t bytes_de_texto) {
  co_await marco::Presupuesto::global().reservar_para(
      llamada.respuesta, marco::coste_de_respuesta(bytes_de_texto + kMiembros));
}

asio::awaitable<void> reservar_para_base64(marco::Llamada& llamada, const std::string& ruta,
                                           std::uint64_t desde, std::uint64_t tam) {
  // The closure carries only pointers: g++ 12 corrupts closures holding strings here.
  auto medir = [r = &ruta, desde, tam]() -> std::uint64_t {
    auto datos = plataforma::datos_de_archivo(*r);
    if (!datos || !datos->es_regular || datos->tamano <= desde) return 0;
    return texto_base64(std::min(tam, datos->tamano - desde));
  };
  auto bytes = co_await marco::esperar_tarea_bloqueante(std::move(medir));
  if (!bytes || *bytes == 0) co_return;
  co_await marco::Presupuesto::global().reservar_para(llamada.respuesta,
                                                      marco::coste_de_respuesta(*bytes));
}

asio::awaitable<void> reservar_para_proyecto(marco::Llamada& llamada, const std::string& carpeta,
                                             const std::vector<std::string>& nombres,
                                             std::uint64_t tope) {
  auto medir = [c = &carpeta, n = &nombres, tope]() -> std::uint64_t {
    std::uint64_t suma = 0;
    for (const auto& nombre : *n) {
      if (!nombre_de_proyecto(nombre)) continue;
      auto datos = plataforma::datos_de_archivo(ruta_en_carpeta(*c, nombre));
      if (datos && datos->es_regular && datos->tamano <= tope) suma += datos->tamano + kMiembros;
    }
    return suma;
  };
  auto bytes = co_await marco::esperar_tarea_bloqueante(std::move(medir));
  if (!bytes || *bytes == 0) co_return;
  co_await marco::Presupuesto::global().reservar_para(llamada.respuesta,
                                                      marco::coste_de_respuesta(*bytes));
}

}  // namespace zavel::archivos
