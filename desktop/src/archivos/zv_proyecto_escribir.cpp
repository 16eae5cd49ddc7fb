// zv_proyecto_escribir: the whole list is validated before the disk is touched, then each file
// is written beneath the granted folder, in order, on the blocking pool. Every file is written
// whole to a new file and renamed into place: a failure midway undoes nothing before it, and
// leaves the failing file as it was.
#include <nlohmann/json.hpp>
#include <vector>

#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/nombre_de_proyecto.hpp"
#include "archivos/ruta_como_texto.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/en_el_pool.hpp"
#include "comandos/ordenes.hpp"

namespace zavel::comandos {

using Json = nlohmann::json;

namespace {

ResultadoDeOrden escribir_proyecto(archivos::Autorizadas& estado, const std::string& carpeta,
                                   const std::vector<ArchivoDeProyecto>& lista) {
  auto concedida = archivos::abrir_carpeta_concedida(estado, carpeta);
  if (!concedida) return std::move(concedida).como_error();
  if (!concedida->abierta || !concedida->abierta->es_carpeta()) {
    return fallo(std::string(archivos::kCarpetaYaNoExiste), Clase::no_encontrada);
  }
  if (lista.size() > archivos::kMaximoDeArchivosDeProyecto) {
    return fallo(archivos::texto_demasiados_archivos(), Clase::demasiado_grande);
  }
  for (const auto& a : lista) {
    if (!archivos::nombre_de_proyecto(a.nombre)) {
      return fallo(archivos::texto_nombre_no_escribible(a.nombre), Clase::rechazada);
    }
    if (a.contenido.size() > archivos::kTopeDeContenido) {
      return fallo(archivos::texto_demasiado_grande(a.nombre), Clase::demasiado_grande);
    }
  }

  // Every name is looked up before the first write: a link that leads out of the folder is a
  // name this command does not write, and nothing has been written when it is found.
  std::vector<plataforma::Debajo<plataforma::DestinoDeEscritura>> destinos;
  destinos.reserve(lista.size());
  for (const auto& a : lista) {
    destinos.push_back(concedida->abierta->destino(a.nombre));
    if (destinos.back().fuera) {
      return fallo(archivos::texto_nombre_no_escribible(a.nombre), Clase::fuera_de_la_carpeta);
    }
  }

  Json escritos = Json::array();
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const auto& a = lista[i];
    auto& destino = destinos[i].resultado;
    if (!destino) return fallo(archivos::texto_no_se_pudo_escribir(a.nombre, destino.error()));
    if (destino->existente() == plataforma::ClaseDeArchivo::otra) {
      return fallo(archivos::texto_no_se_pudo_escribir(a.nombre, archivos::kNoEsArchivoCorriente),
                   Clase::no_es_archivo);
    }
    auto escrito = destino->escribir(a.contenido);
    if (!escrito) return fallo(archivos::texto_no_se_pudo_escribir(a.nombre, escrito.error()));
    escritos.push_back(
        Json{{"bytes", static_cast<std::uint64_t>(a.contenido.size())}, {"nombre", a.nombre}});
  }
  return json(Json{{"carpeta", archivos::ruta_como_texto(concedida->ruta)},
                   {"escritos", std::move(escritos)}});
}

}  // namespace

asio::awaitable<ResultadoDeOrden> zv_proyecto_escribir(marco::Llamada& llamada) {
  auto pedido =
      todos(estado<archivos::Autorizadas>(llamada), argumento<std::string>(llamada, "carpeta"),
            argumento<std::vector<ArchivoDeProyecto>>(llamada, "archivos"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [est, carpeta, lista] = std::move(pedido).valor();

  auto escribir = [e = std::move(est), c = std::move(carpeta), l = std::move(lista)] {
    return escribir_proyecto(*e, c, l);
  };
  co_return co_await en_el_pool(archivos::kPrefijoProyectoEscribir, escribir);
}

}  // namespace zavel::comandos
