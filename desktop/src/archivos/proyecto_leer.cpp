// zv_proyecto_leer: named files of a granted project folder, read whole on the task's worker.
#include <nlohmann/json.hpp>

#include "archivos/autorizadas.hpp"
#include "archivos/frases.hpp"
#include "archivos/nombre_de_proyecto.hpp"
#include "archivos/reserva_de_respuesta.hpp"
#include "archivos/ruta_en_carpeta.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivo_entero.hpp"

namespace zavel::comandos {

using Json = nlohmann::json;

asio::awaitable<Salida> zv_proyecto_leer(marco::Llamada& llamada) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();
  auto nombres = argumento<std::vector<std::string>>(llamada, "nombres");
  if (!nombres) co_return std::move(nombres).como_error();

  // Nothing tests that the folder still exists: a missing one gives absent entries.
  auto raiz = archivos::verificar_autorizada(**est, *carpeta);
  if (!raiz) co_return std::move(raiz).como_error();
  if (nombres->size() > archivos::kMaximoDeArchivosDeProyecto) {
    co_return fallo(std::string(archivos::kDemasiadosArchivos));
  }

  // Room is awaited once, before any file is read, using the per-file ceiling for each name.
  co_await archivos::reservar_para_proyecto(llamada, *raiz, *nombres,
                                            archivos::kTopeDeArchivoDeProyecto);
  Json leidos = Json::array();
  for (const auto& nombre : *nombres) {
    // Names are checked while reading, so a bad name fails the whole call after earlier files were
    // already read, and their entries are lost.
    if (!archivos::nombre_de_proyecto(nombre)) {
      co_return fallo(archivos::texto_nombre_no_leible(nombre));
    }
    const auto ruta = archivos::ruta_en_carpeta(*raiz, nombre);
    auto datos = plataforma::datos_de_archivo(ruta);
    // A missing path, a folder or any other non-regular entry is listed as absent instead of
    // failing the call.
    if (!datos || !datos->es_regular) {
      leidos.push_back(Json{{"existe", false}, {"nombre", nombre}});
      continue;
    }
    // A file over the ceiling is listed with its size and null content, and is not read.
    if (datos->tamano > archivos::kTopeDeArchivoDeProyecto) {
      leidos.push_back(Json{{"bytes", datos->tamano},
                        {"contenido", nullptr},
                        {"demasiadoGrande", true},
                        {"existe", true},
                        {"nombre", nombre}});
      continue;
    }
    // The size was taken before this read, so "bytes" can differ from the content's length if the
    // file changed in between.
    auto bytes = plataforma::leer_archivo_entero(ruta);
    if (!bytes) co_return fallo(archivos::texto_no_se_pudo_leer(nombre, bytes.error()));
    // Invalid UTF-8 is repaired instead of refused, so every content that is read reaches the page
    // as text.
    std::string contenido = nucleo::es_utf8_valido(*bytes) ? std::move(bytes).valor()
                                                           : nucleo::utf8_reparado(*bytes);
    leidos.push_back(Json{{"bytes", datos->tamano},
                      {"contenido", std::move(contenido)},
                      {"existe", true},
                      {"modificado", datos->modificado_ms ? Json(*datos->modificado_ms) : Json()},
                      {"nombre", nombre}});
  }
  co_return json(Json{{"archivos", std::move(leidos)}, {"carpeta", archivos::ruta_como_texto(*raiz)}});
}

}  // namespace zavel::comandos
