// zv_carpeta_elegir and zv_carpeta_abrir: choosing a project folder and showing it.
#include <nlohmann/json.hpp>

#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/ruta_como_texto.hpp"
#include "comandos/abridor_del_sistema.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/en_el_pool.hpp"
#include "comandos/ordenes.hpp"
#include "marco/dialogos.hpp"
#include "plataforma/archivo.hpp"

namespace zavel::comandos {

using archivos::Autorizadas;

namespace {

bool es_carpeta(const std::string& ruta) {
  auto datos = plataforma::metadatos(ruta);
  return datos && datos->clase == plataforma::ClaseDeArchivo::carpeta;
}

}  // namespace

asio::awaitable<ResultadoDeOrden> zv_carpeta_elegir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  // Awaited without holding a worker while the user chooses. A named local: see en_el_pool.
  auto dialogo = marco::elegir(llamada.app->dialogos(), marco::TipoDeDialogo::carpeta,
                               {"La carpeta del proyecto", {}, std::nullopt});
  auto elegida = co_await std::move(dialogo);
  if (!elegida) co_return nulo();
  auto texto = archivos::ruta_como_texto(*elegida);
  // The check and the grant ask the file system: on the blocking pool.
  auto conceder = [a = std::move(est).valor(), texto]() -> Resultado<void> {
    if (!es_carpeta(texto)) return fallo(std::string(archivos::kNoEsCarpeta), Clase::no_es_archivo);
    archivos::autorizar(*a, texto);
    return {};
  };
  auto concedida = co_await en_el_pool("", conceder);
  if (!concedida) co_return std::move(concedida).como_error();
  co_return json({{"nombre", archivos::nombre_de_ruta(texto)}, {"ruta", texto}});
}

asio::awaitable<ResultadoDeOrden> zv_carpeta_abrir(marco::Llamada& llamada) {
  auto pedido = todos(estado<Autorizadas>(llamada), argumento<std::string>(llamada, "carpeta"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [est, carpeta] = std::move(pedido).valor();

  // The check, the metadata and the start of the file manager all ask the system: on the
  // blocking pool. The opener gets the canonical form the check found, not the page's text.
  auto abrir = [e = std::move(est), c = std::move(carpeta),
                abridor = abridor_del_sistema(llamada)]() -> ResultadoDeOrden {
    auto concedida = archivos::abrir_carpeta_concedida(*e, c);
    if (!concedida) return std::move(concedida).como_error();
    if (!concedida->abierta || !concedida->abierta->es_carpeta()) {
      return fallo(std::string(archivos::kCarpetaYaNoExiste), Clase::no_encontrada);
    }
    // The Windows rule is `explorer.exe FOLDER`; here the desktop's opener, `xdg-open FOLDER`:
    // one argument, no shell, not waited for.
    if (!abridor.abrir(concedida->ruta)) return fallo(std::string(archivos::kNoSeAbrioLaCarpeta));
    return nulo();
  };
  co_return co_await en_el_pool(archivos::kPrefijoCarpeta, abrir);
}

}  // namespace zavel::comandos
