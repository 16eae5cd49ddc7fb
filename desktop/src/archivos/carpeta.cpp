// zv_carpeta_elegir and zv_carpeta_abrir: choosing a project folder and showing it.
#include <nlohmann/json.hpp>

#include "archivos/autorizadas.hpp"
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
  nlohmann::json respuesta{{"nombre", archivos::nombre_de_ruta(texto)},
                           {"ruta", texto}};
  co_return json(respuesta);
}

asio::awaitable<Salida> zv_carpeta_abrir(marco::Llamada& llamada) {
  auto est = estado<Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();

  auto ruta = archivos::verificar_autorizada(**est, *carpeta);
  if (!ruta) co_return std::move(ruta).como_error();
  if (!es_carpeta(*ruta)) co_return fallo(std::string(archivos::kCarpetaYaNoExiste));

  // The canonical form the check returned, not the page's text.
  // The Windows rule is `explorer.exe FOLDER`; here the desktop's opener, `xdg-open FOLDER`:
  // one argument, no shell, not waited for.
  auto abierta = abridor_del_sistema(llamada).abrir(*ruta);
  if (!abierta) co_return fallo(std::string(archivos::kNoSeAbrioLaCarpeta));
  co_return nulo();
}

}  // namespace zavel::comandos
