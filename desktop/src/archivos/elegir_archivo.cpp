// zv_elegir_archivo: the data-file picker. Its filters decide which formats the user can reach.
#include "archivos/autorizadas.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"
#include "marco/dialogos.hpp"
#include "marco/runtime.hpp"

namespace zavel::comandos {

namespace {

// The first filter is the streamed delimited extensions followed by the formats read whole, in
// the page's order; the others split the same set (json only in the first).
marco::PedidoDeDialogo pedido_de_datos() {
  return {"Abrir datos",
          {{"Todos los datos que Zavel abre",
            {"csv", "tsv", "txt", "psv",  "tab", "dat", "xlsx",    "xlsm",  "xltx",    "xltm",
             "dta", "sav", "rds", "json", "fwf", "asc", "parquet", "arrow", "feather", "ipc"}},
           {"Datos delimitados", {"csv", "tsv", "txt", "psv", "tab", "dat"}},
           {"Columnar (Parquet, Arrow)", {"parquet", "arrow", "feather", "ipc"}},
           {"Estadística (Stata, SPSS, R, Excel)",
            {"dta", "sav", "rds", "xlsx", "xlsm", "xltx", "xltm"}},
           {"Ancho fijo", {"fwf", "asc"}}},
          std::nullopt};
}

}  // namespace

asio::awaitable<Salida> zv_elegir_archivo(marco::Llamada& llamada) {
  // Awaited without holding a worker while the user chooses. Named locals: g++ 12 destroys
  // temporaries of a co_await operand twice.
  auto pedido = pedido_de_datos();
  auto dialogo =
      marco::elegir(llamada.app->dialogos(), marco::TipoDeDialogo::archivo, std::move(pedido));
  auto elegida = co_await std::move(dialogo);
  if (!elegida) co_return nulo();
  auto texto = archivos::ruta_como_texto(*elegida);
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  // The grant stores the canonical form, which asks the file system: on the blocking pool. The
  // reply is the dialog's own text, which canonicalises to it on the page's next request.
  auto conceder = [a = *est, texto] {
    archivos::autorizar(*a, texto);
    return true;
  };
  auto concedida = co_await marco::esperar_tarea_bloqueante(std::move(conceder));
  if (!concedida) co_return fallo(concedida.error());
  co_return escribir_texto_o_nulo(std::move(texto));
}

}  // namespace zavel::comandos
