// zv_elegir_archivo: the data-file picker. Its filters decide which formats the user can reach.
#include "archivos/elegir_y_conceder.hpp"
#include "archivos/ruta_como_texto.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"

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

asio::awaitable<ResultadoDeOrden> zv_elegir_archivo(marco::Llamada& llamada) {
  // The reply is the dialog's own text, which canonicalises to the grant on the page's next
  // request.
  auto pedido = pedido_de_datos();
  auto elegida =
      co_await archivos::elegir_y_conceder(llamada, marco::TipoDeDialogo::archivo, pedido);
  if (!elegida) co_return std::move(elegida).como_error();
  if (!*elegida) co_return nulo();
  co_return escribir_texto_o_nulo(archivos::ruta_como_texto(**elegida));
}

}  // namespace zavel::comandos
