// zv_abrir_texto: opening a plan text the user chooses. The chosen file is granted before
// anything is read, and the grant stays whatever happens next.
#include <nlohmann/json.hpp>

#include "archivos/abrir_reservar_y_leer.hpp"
#include "archivos/archivos_frases.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/elegir_y_conceder.hpp"
#include "archivos/ruta_como_texto.hpp"
#include "comandos/ordenes.hpp"
#include "nucleo/utf8.hpp"

namespace zavel::comandos {

namespace {

// The chosen plan, opened beneath its folder and open for reading, at most kTopeDePlan bytes.
// Blocking.
Resultado<plataforma::ArchivoDeLectura> abrir_plan(const std::string& elegida) {
  auto hallado = archivos::debajo_de_su_carpeta(
      elegida,
      [](const plataforma::CarpetaAbierta& c, std::string_view n) { return c.abrir_archivo(n); });
  if (!hallado) return hallado;
  auto& archivo = *hallado;
  if (auto r = archivos::solo_archivos(archivo); !r) return std::move(r).como_error();
  if (archivo.metadatos().tamano > archivos::kTopeDePlan) {
    return fallo(archivos::texto_tope_de_plan(archivo.metadatos().tamano), Clase::demasiado_grande);
  }
  if (auto r = archivo.preparar_lectura(); !r) return std::move(r).como_error();
  return hallado;
}

}  // namespace

asio::awaitable<ResultadoDeOrden> zv_abrir_texto(marco::Llamada& llamada) {
  marco::PedidoDeDialogo pedido{
      "Abrir un plan", {{"Plan de Zavel", {"zavel"}}, {"Texto", {"txt", "md"}}}, std::nullopt};
  auto elegida =
      co_await archivos::elegir_y_conceder(llamada, marco::TipoDeDialogo::archivo, pedido);
  if (!elegida) co_return std::move(elegida).como_error();
  if (!*elegida) co_return nulo();

  // The file the user chose, even when its text form had to replace part of the path.
  auto abrir = [e = **elegida] { return abrir_plan(e); };
  const auto medir = [](const plataforma::ArchivoDeLectura& a) { return a.metadatos().tamano; };
  auto leer = [ruta = archivos::ruta_como_texto(**elegida)](
                  plataforma::ArchivoDeLectura& a) -> Resultado<std::string> {
    auto bytes = a.leer_todo(archivos::kTopeDePlan);
    if (!bytes) return std::move(bytes).como_error();
    // It grew past the ceiling while it was read.
    if (bytes->size() > archivos::kTopeDePlan) {
      return fallo(archivos::texto_tope_de_plan(bytes->size()), Clase::demasiado_grande);
    }
    if (!nucleo::es_utf8_valido(*bytes)) {
      return fallo(std::string(archivos::kNoEsUtf8), Clase::datos_invalidos);
    }
    return json({{"nombre", archivos::nombre_de_ruta(ruta)},
                 {"ruta", ruta},
                 {"texto", std::move(bytes).valor()}});
  };
  co_return co_await archivos::abrir_reservar_y_leer(llamada, archivos::kPrefijoPlan, abrir, medir,
                                                     leer);
}

}  // namespace zavel::comandos
