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
  auto elegida = llamada.app->dialogos().elegir_carpeta({"La carpeta del proyecto", {}, ""});
  if (!elegida) co_return nulo();
  auto texto = archivos::ruta_como_texto(*elegida);
  if (!es_carpeta(texto)) co_return fallo(std::string(archivos::kNoEsCarpeta));
  archivos::autorizar(**est, texto);
  nlohmann::json respuesta{{"nombre", archivos::nombre_de_ruta(texto)}, {"ruta", texto}};
  co_return json(respuesta);
}

asio::awaitable<Salida> zv_carpeta_abrir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();

  // Opened and checked on the blocking pool; the folder's canonical form comes back.
  auto comprobar = [e = std::move(est).valor(),
                    c = std::move(carpeta).valor()]() -> Resultado<std::string> {
    auto concedida = archivos::abrir_carpeta_concedida(*e, c);
    if (!concedida) return std::move(concedida).como_error();
    if (!concedida->abierta || !concedida->abierta->es_carpeta()) {
      return fallo(std::string(archivos::kCarpetaYaNoExiste));
    }
    return std::move(concedida->ruta);
  };
  auto ruta = co_await archivos::en_el_pool(archivos::kPrefijoCarpeta, std::move(comprobar));
  if (!ruta) co_return std::move(ruta).como_error();

  // The canonical form the check found, not the page's text.
  // The Windows rule is `explorer.exe FOLDER`; here the desktop's opener, `xdg-open FOLDER`:
  // one argument, no shell, not waited for.
  auto abierta = abridor_del_sistema(llamada).abrir(*ruta);
  if (!abierta) co_return fallo(std::string(archivos::kNoSeAbrioLaCarpeta));
  co_return nulo();
}

}  // namespace zavel::comandos
