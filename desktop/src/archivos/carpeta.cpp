// zv_carpeta_elegir and zv_carpeta_abrir: choosing a project folder and showing it.
#include <nlohmann/json.hpp>

#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/frases.hpp"
#include "archivos/textos.hpp"
#include "comandos/abridor_del_sistema.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "marco/dialogos.hpp"
#include "marco/runtime.hpp"
#include "plataforma/archivo.hpp"

namespace zavel::comandos {

using archivos::Autorizadas;

namespace {

bool es_carpeta(const std::string& ruta) {
  auto datos = plataforma::metadatos(ruta);
  return datos && datos->clase == plataforma::ClaseDeArchivo::carpeta;
}

}  // namespace

asio::awaitable<Salida> zv_carpeta_elegir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  // Awaited without holding a worker while the user chooses. Named locals: g++ 12 destroys
  // temporaries of a co_await operand twice.
  marco::PedidoDeDialogo pedido{"La carpeta del proyecto", {}, std::nullopt};
  auto dialogo =
      marco::elegir(llamada.app->dialogos(), marco::TipoDeDialogo::carpeta, std::move(pedido));
  auto elegida = co_await std::move(dialogo);
  if (!elegida) co_return nulo();
  auto texto = archivos::ruta_como_texto(*elegida);
  // The check and the grant ask the file system: on the blocking pool.
  auto conceder = [a = *est, texto]() -> Resultado<void> {
    if (!es_carpeta(texto)) return fallo(std::string(archivos::kNoEsCarpeta));
    archivos::autorizar(*a, texto);
    return {};
  };
  auto tarea = co_await marco::esperar_tarea_bloqueante(std::move(conceder));
  if (!tarea) co_return fallo(tarea.error());
  if (!*tarea) co_return std::move(*tarea).como_error();
  nlohmann::json respuesta{{"nombre", archivos::nombre_de_ruta(texto)}, {"ruta", texto}};
  co_return json(respuesta);
}

asio::awaitable<Salida> zv_carpeta_abrir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();

  // The check, the metadata and the start of the file manager all ask the system: on the
  // blocking pool. The opener gets the canonical form the check found, not the page's text.
  auto abrir = [e = std::move(est).valor(), c = std::move(carpeta).valor(),
                abridor = abridor_del_sistema(llamada)]() -> Salida {
    auto concedida = archivos::abrir_carpeta_concedida(*e, c);
    if (!concedida) return std::move(concedida).como_error();
    if (!concedida->abierta || !concedida->abierta->es_carpeta()) {
      return fallo(std::string(archivos::kCarpetaYaNoExiste));
    }
    // The Windows rule is `explorer.exe FOLDER`; here the desktop's opener, `xdg-open FOLDER`:
    // one argument, no shell, not waited for.
    auto abierta = abridor.abrir(concedida->ruta);
    if (!abierta) return fallo(std::string(archivos::kNoSeAbrioLaCarpeta));
    return nulo();
  };
  Salida salida = co_await archivos::en_el_pool(archivos::kPrefijoCarpeta, std::move(abrir));
  co_return salida;
}

}  // namespace zavel::comandos
