// zv_guardar_texto, zv_guardar_bytes and zv_abrir_texto: saving what the page made where the
// user chooses, and opening a plan text. Everything runs on the task's worker, dialog included.
#include <nlohmann/json.hpp>

#include "archivos/autorizadas.hpp"
#include "archivos/frases.hpp"
#include "archivos/reserva_de_respuesta.hpp"
#include "archivos/ruta_en_carpeta.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"
#include "marco/dialogos.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivo_entero.hpp"

namespace zavel::comandos {

namespace {

// The cap is tested before any dialog; the save dialog gets no filter and no starting folder,
// and the destination is never granted.
Salida guardar(marco::Llamada& llamada, const std::string& nombre, std::string_view bytes) {
  if (bytes.size() > archivos::kTopeDeGuardado) {
    return fallo(archivos::texto_tope_de_guardado(bytes.size()));
  }
  auto destino = llamada.app->dialogos().elegir_destino({"Guardar", {}, nombre});
  if (!destino) return nulo();
  // Written where the user chose, byte for byte, even when the reply's text form had to
  // replace part of the path.
  auto escrito = plataforma::guardar_archivo_entero(*destino, bytes);
  if (!escrito) return std::move(escrito).como_error();
  return escribir_texto_o_nulo(archivos::ruta_como_texto(*destino));
}

}  // namespace

asio::awaitable<Salida> zv_guardar_texto(marco::Llamada& llamada) {
  auto nombre = argumento<std::string>(llamada, "nombre");
  if (!nombre) co_return std::move(nombre).como_error();
  auto contenido = argumento<std::string>(llamada, "contenido");
  if (!contenido) co_return std::move(contenido).como_error();
  co_return guardar(llamada, *nombre, *contenido);
}

asio::awaitable<Salida> zv_guardar_bytes(marco::Llamada& llamada) {
  auto nombre = argumento<std::string>(llamada, "nombre");
  if (!nombre) co_return std::move(nombre).como_error();
  auto datos = argumento<std::vector<std::uint8_t>>(llamada, "datos");
  if (!datos) co_return std::move(datos).como_error();
  const std::string_view bytes(reinterpret_cast<const char*>(datos->data()), datos->size());
  co_return guardar(llamada, *nombre, bytes);
}

asio::awaitable<Salida> zv_abrir_texto(marco::Llamada& llamada) {
  auto elegida = llamada.app->dialogos().elegir_archivo(
      {"Abrir un plan", {{"Plan de Zavel", {"zavel"}}, {"Texto", {"txt", "md"}}}, ""});
  if (!elegida) co_return nulo();
  auto ruta = archivos::ruta_como_texto(*elegida);
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  // Granted before anything is read; the grant stays whatever happens next.
  archivos::autorizar(**est, ruta);

  // The file the user chose, even when its text form had to replace part of the path.
  auto datos = plataforma::datos_de_archivo(*elegida);
  if (!datos) co_return std::move(datos).como_error();
  if (datos->tamano > archivos::kTopeDePlan) {
    co_return fallo(archivos::texto_tope_de_plan(datos->tamano));
  }
  co_await archivos::reservar_para_texto(llamada, datos->tamano);
  auto bytes = plataforma::leer_archivo_entero(*elegida);
  if (!bytes) co_return std::move(bytes).como_error();
  if (!nucleo::es_utf8_valido(*bytes)) co_return fallo(std::string(archivos::kNoEsUtf8));

  nlohmann::json respuesta{{"nombre", archivos::nombre_de_ruta(ruta)},
                           {"ruta", ruta},
                           {"texto", std::move(bytes).valor()}};
  co_return json(respuesta);
}

}  // namespace zavel::comandos
