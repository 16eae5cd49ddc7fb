// zv_proyecto_escribir: the whole list is validated before the disk is touched, then written in
// order on the task's worker; a failure midway undoes nothing.
#include <nlohmann/json.hpp>

#include "archivos/autorizadas.hpp"
#include "archivos/frases.hpp"
#include "archivos/nombre_de_proyecto.hpp"
#include "archivos/ruta_en_carpeta.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "plataforma/archivo_entero.hpp"

namespace zavel::comandos {

using Json = nlohmann::json;

asio::awaitable<Salida> zv_proyecto_escribir(marco::Llamada& llamada) {
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  auto carpeta = argumento<std::string>(llamada, "carpeta");
  if (!carpeta) co_return std::move(carpeta).como_error();
  auto lista = argumento<std::vector<ArchivoDeProyecto>>(llamada, "archivos");
  if (!lista) co_return std::move(lista).como_error();

  // The folder must be granted and still exist as a folder; if datos_de_archivo fails, the folder
  // counts as gone.
  auto raiz = archivos::verificar_autorizada(**est, *carpeta);
  if (!raiz) co_return std::move(raiz).como_error();
  auto datos = plataforma::datos_de_archivo(*raiz);
  if (!datos || !datos->es_carpeta) co_return fallo(std::string(archivos::kCarpetaYaNoExiste));
  if (lista->size() > archivos::kMaximoDeArchivosDeProyecto) {
    co_return fallo(std::string(archivos::kDemasiadosArchivos));
  }

  // Every name and size is checked before the first write, so one bad entry anywhere writes
  // nothing. Nothing here refuses a duplicate name.
  for (const auto& a : *lista) {
    if (!archivos::nombre_de_proyecto(a.nombre)) {
      co_return fallo(archivos::texto_nombre_no_escribible(a.nombre));
    }
    if (a.contenido.size() > archivos::kTopeDeArchivoDeProyecto) {
      co_return fallo(archivos::texto_demasiado_grande(a.nombre));
    }
  }

  Json escritos = Json::array();
  // Files are written in list order. A failed write returns at once: the files already written
  // stay on disk, and the reply does not mention them.
  for (const auto& a : *lista) {
    auto escrito = plataforma::guardar_archivo_entero(archivos::ruta_en_carpeta(*raiz, a.nombre), a.contenido);
    if (!escrito) co_return fallo(archivos::texto_no_se_pudo_escribir(a.nombre, escrito.error()));
    // The size recorded is the length of the content that was asked for.
    escritos.push_back(Json{{"bytes", static_cast<std::uint64_t>(a.contenido.size())},
                        {"nombre", a.nombre}});
  }
  // The folder goes back as repaired text, not as the bytes its files were written under.
  co_return json(Json{{"carpeta", archivos::ruta_como_texto(*raiz)}, {"escritos", std::move(escritos)}});
}

}  // namespace zavel::comandos
