// `zv_leer_bytes`: a whole granted file of at most 256 MiB, as Base64.
#include "archivos/abrir_reservar_y_leer.hpp"
#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "archivos/base64.hpp"
#include "archivos/lecturas_crudas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "marco/respuesta.hpp"

namespace zavel::comandos {

namespace {

// A large file goes to the page as its bytes in shared memory, and the page makes their Base64
// text: no text of it is made here, and the page gets it without a JSON text to parse.
bool va_aparte(std::uint64_t bytes) {
  return archivos::largo_base64(bytes) >= marco::kRespuestaGrande;
}

}  // namespace

asio::awaitable<ResultadoDeOrden> zv_leer_bytes(marco::Llamada& llamada) {
  auto pedido =
      todos(estado<archivos::Autorizadas>(llamada), argumento<std::string>(llamada, "ruta"));
  if (!pedido) co_return std::move(pedido).como_error();
  auto [est, ruta] = std::move(pedido).valor();

  // Opened, checked and sized first; the size is known before a byte is read.
  auto abrir = [e = std::move(est), r = std::move(ruta)] {
    return archivos::abrir_para_leer_entero(*e, r);
  };
  const auto medir = [](const plataforma::ArchivoDeLectura& a) {
    const std::uint64_t bytes = a.metadatos().tamano;
    if (va_aparte(bytes)) return archivos::sitio_de_base64_en_memoria(bytes);
    return archivos::sitio_de_texto(archivos::largo_base64(bytes));
  };
  auto leer = [&respuesta =
                   llamada.respuesta](plataforma::ArchivoDeLectura& a) -> Resultado<std::string> {
    if (!va_aparte(a.metadatos().tamano)) return archivos::leer_archivo_entero(a);
    auto memoria = archivos::leer_a_memoria_compartida(a);
    if (!memoria) return std::move(memoria).como_error();
    if (respuesta.adelantar_base64({"base64"}, *memoria))
      return archivos::respuesta_de_archivo_entero(a, nullptr);
    // A reply that cannot go ahead carries the text itself.
    auto contenido = memoria->copiar();
    if (!contenido) return std::move(contenido).como_error();
    return archivos::respuesta_de_archivo_entero(a, &*contenido);
  };
  co_return co_await archivos::abrir_reservar_y_leer(llamada, archivos::kPrefijoArchivo, abrir,
                                                     medir, leer);
}

}  // namespace zavel::comandos
