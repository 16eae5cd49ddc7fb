// zv_proyecto_leer: named files of a granted project folder, each opened beneath the folder and
// read whole, on the blocking pool.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "archivos/abrir_reservar_y_leer.hpp"
#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/nombre_de_proyecto.hpp"
#include "archivos/ruta_como_texto.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "nucleo/utf8.hpp"

namespace zavel::comandos {

using Json = nlohmann::json;

namespace {

// One name of the list once looked up: what its entry will say.
struct Entrada {
  enum class Forma { ausente, demasiado_grande, leida };
  std::string nombre;
  Forma forma = Forma::ausente;
  plataforma::Metadatos datos;
  std::optional<plataforma::ArchivoDeLectura> archivo;  // open for reading when `leida`
};

struct ProyectoAbierto {
  std::string carpeta;  // the form that was checked
  std::vector<Entrada> entradas;
};

// The folder check, the count, then each name in list order: the rule, the open beneath the
// folder (a link that leads out is refused as a name), the kind and the size. Nothing is read
// yet; every file to read is already open for reading. Blocking.
Resultado<ProyectoAbierto> abrir_proyecto(archivos::Autorizadas& estado, const std::string& carpeta,
                                          const std::vector<std::string>& nombres) {
  // Nothing tests that the folder still exists: a missing one gives absent entries.
  auto concedida = archivos::abrir_carpeta_concedida(estado, carpeta);
  if (!concedida) return std::move(concedida).como_error();
  if (nombres.size() > archivos::kMaximoDeArchivosDeProyecto) {
    return fallo(archivos::texto_demasiados_archivos(), Clase::demasiado_grande);
  }
  ProyectoAbierto proyecto{std::move(concedida->ruta), {}};
  proyecto.entradas.reserve(nombres.size());
  for (const auto& nombre : nombres) {
    if (!archivos::nombre_de_proyecto(nombre)) {
      return fallo(archivos::texto_nombre_no_leible(nombre), Clase::rechazada);
    }
    Entrada& e = proyecto.entradas.emplace_back();
    e.nombre = nombre;
    if (!concedida->abierta) continue;
    auto hallado = concedida->abierta->abrir_archivo(nombre);
    if (hallado.fuera) {
      return fallo(archivos::texto_nombre_no_leible(nombre), Clase::fuera_de_la_carpeta);
    }
    // Missing, unreachable, a folder, a pipe or a device: absent, and nothing waits.
    if (!hallado.resultado ||
        hallado.resultado->metadatos().clase != plataforma::ClaseDeArchivo::corriente) {
      continue;
    }
    e.datos = hallado.resultado->metadatos();
    if (e.datos.tamano > archivos::kTopeDeContenido) {
      e.forma = Entrada::Forma::demasiado_grande;
      continue;
    }
    if (auto r = hallado.resultado->preparar_lectura(); !r) {
      return fallo(archivos::texto_no_se_pudo_leer(nombre, r.error()));
    }
    e.forma = Entrada::Forma::leida;
    e.archivo.emplace(std::move(hallado.resultado).valor());
  }
  return proyecto;
}

// The entry of a file over the ceiling, with its size in bytes.
Json demasiado_grande(std::uint64_t bytes, const std::string& nombre) {
  return Json{{"bytes", bytes},
              {"contenido", nullptr},
              {"demasiadoGrande", true},
              {"existe", true},
              {"nombre", nombre}};
}

// Reads every open file in order and writes the reply. Blocking.
Resultado<std::string> leer_proyecto(ProyectoAbierto& proyecto) {
  Json leidos = Json::array();
  for (auto& e : proyecto.entradas) {
    switch (e.forma) {
      case Entrada::Forma::ausente:
        leidos.push_back(Json{{"existe", false}, {"nombre", e.nombre}});
        break;
      case Entrada::Forma::demasiado_grande:
        leidos.push_back(demasiado_grande(e.datos.tamano, e.nombre));
        break;
      case Entrada::Forma::leida: {
        auto bytes = e.archivo->leer_todo(archivos::kTopeDeContenido);
        e.archivo.reset();
        if (!bytes) return fallo(archivos::texto_no_se_pudo_leer(e.nombre, bytes.error()));
        if (bytes->size() > archivos::kTopeDeContenido) {
          // It grew past the ceiling while it was read: as one found over it.
          leidos.push_back(demasiado_grande(bytes->size(), e.nombre));
          break;
        }
        std::string contenido = nucleo::es_utf8_valido(*bytes) ? std::move(bytes).valor()
                                                               : nucleo::utf8_reparado(*bytes);
        leidos.push_back(
            Json{{"bytes", e.datos.tamano},
                 {"contenido", std::move(contenido)},
                 {"existe", true},
                 {"modificado", e.datos.modificado_ms ? Json(*e.datos.modificado_ms) : Json()},
                 {"nombre", e.nombre}});
        break;
      }
    }
  }
  return Json{{"archivos", std::move(leidos)},
              {"carpeta", archivos::ruta_como_texto(proyecto.carpeta)}}
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

asio::awaitable<ResultadoDeOrden> zv_proyecto_leer(marco::Llamada& llamada) {
  auto pedido =
      todos(estado<archivos::Autorizadas>(llamada), argumento<std::string>(llamada, "carpeta"),
            argumento<std::vector<std::string>>(llamada, "nombres"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [est, carpeta, nombres] = std::move(pedido).valor();

  auto abrir = [e = std::move(est), c = std::move(carpeta), n = std::move(nombres)] {
    return abrir_proyecto(*e, c, n);
  };
  // Room for every file that will be read, and a little for each entry's other members.
  const auto medir = [](const ProyectoAbierto& proyecto) {
    std::uint64_t texto = 0;
    for (const auto& e : proyecto.entradas) {
      texto += 256 + (e.forma == Entrada::Forma::leida ? e.datos.tamano : 0);
    }
    return texto;
  };
  auto leer = [](ProyectoAbierto& proyecto) { return leer_proyecto(proyecto); };
  co_return co_await archivos::abrir_reservar_y_leer(llamada, archivos::kPrefijoProyectoLeer, abrir,
                                                     medir, leer);
}

}  // namespace zavel::comandos
