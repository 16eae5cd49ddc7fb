// zv_elegir_archivo: the data-file picker. Its filters decide which formats the user can reach.
#include "archivos/autorizadas.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"
#include "marco/dialogos.hpp"

namespace zavel::comandos {

namespace {

// The first filter is the streamed delimited extensions followed by the formats read whole, in
// the page's order; the others split the same set (json only in the first).
marco::PedidoDeDialogo pedido_de_datos() {
  return {"Abrir datos",
          {{"Todos los datos que Zavel abre",
            {"csv", "tsv", "txt", "psv", "tab", "dat", "xlsx", "xlsm", "xltx", "xltm", "dta", "sav",
             "rds", "json", "fwf", "asc", "parquet", "arrow", "feather", "ipc"}},
           {"Datos delimitados", {"csv", "tsv", "txt", "psv", "tab", "dat"}},
           {"Columnar (Parquet, Arrow)", {"parquet", "arrow", "feather", "ipc"}},
           {"Estadística (Stata, SPSS, R, Excel)",
            {"dta", "sav", "rds", "xlsx", "xlsm", "xltx", "xltm"}},
           {"Ancho fijo", {"fwf", "asc"}}},
          ""};
}

}  // namespace

asio::awaitable<Salida> zv_elegir_archivo(marco::Llamada& llamada) {
  // Holds this worker until the user answers.
  auto elegida = llamada.app->dialogos().elegir_archivo(pedido_de_datos());
  if (!elegida) co_return nulo();
  auto texto = archivos::ruta_como_texto(*elegida);
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  // The grant stores the canonical form; the reply is the dialog's own text, which
  // canonicalises to it on the page's next request.
  archivos::autorizar(**est, texto);
  co_return escribir_texto_o_nulo(std::move(texto));
}

}  // namespace zavel::comandos
