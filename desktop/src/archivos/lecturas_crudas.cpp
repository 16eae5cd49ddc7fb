#include "archivos/lecturas_crudas.hpp"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "archivos/archivos_frases.hpp"
#include "archivos/base64.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/ruta_como_texto.hpp"

namespace zavel::archivos {

using plataforma::ArchivoDeLectura;

std::uint64_t tam_acotado(std::uint64_t tam) {
  return std::clamp<std::uint64_t>(tam, 1, kTopeDeBloque);
}

Resultado<std::string> leer_bloque(ArchivoDeLectura& archivo, std::uint64_t desde,
                                   std::uint64_t tam) {
  if (auto r = solo_archivos(archivo); !r) return std::move(r).como_error();
  // A folder has no bytes to give: it fails as reading one fails, even past its size.
  if (auto r = archivo.preparar_lectura(); !r) return std::move(r).como_error();
  const std::uint64_t total = archivo.metadatos().tamano;

  std::size_t leidos = 0;
  std::unique_ptr<std::uint8_t[]> buffer;
  if (desde < total) {
    auto pos = archivo.posicionar(desde);
    if (!pos) return std::move(pos).como_error();
    const auto n = static_cast<std::size_t>(std::min(total - desde, tam));
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    // The file may have shrunk since its size was taken: stop at its end.
    while (leidos < n) {
      auto r = archivo.leer(buffer.get() + leidos, n - leidos);
      if (!r) return std::move(r).como_error();
      if (*r == 0) break;
      leidos += *r;
    }
  }

  const std::string cola =
      "\",\"leidos\":" + std::to_string(leidos) + ",\"total\":" + std::to_string(total) + "}";
  std::string respuesta;
  respuesta.reserve(12 + largo_base64(leidos) + cola.size());
  respuesta += "{\"base64\":\"";
  anexar_base64(respuesta, std::span<const std::uint8_t>(buffer.get(), leidos));
  respuesta += cola;
  return respuesta;
}

Resultado<ArchivoDeLectura> abrir_para_leer_entero(Autorizadas& estado, const std::string& ruta) {
  auto archivo = abrir_concedido(estado, ruta);
  if (!archivo) return archivo;
  if (auto r = solo_archivos(*archivo); !r) return std::move(r).como_error();
  const std::uint64_t bytes = archivo->metadatos().tamano;
  if (bytes > kTopeDeArchivoEntero) {
    return fallo(texto_archivo_demasiado_grande(bytes), Clase::demasiado_grande);
  }
  return archivo;
}

namespace {

// A file under the ceiling when it was opened that went past it while it was read.
Error crecio_de_mas(std::uint64_t leidos) {
  return fallo(texto_archivo_demasiado_grande(leidos), Clase::demasiado_grande);
}

}  // namespace

Resultado<std::string> leer_archivo_entero(ArchivoDeLectura& archivo) {
  // Sized from the open, one byte more so that the end is found without growing; a file that
  // grew since is read to its end all the same, unless it grew past the ceiling.
  auto contenido = archivo.leer_todo(kTopeDeArchivoEntero);
  if (!contenido) return std::move(contenido).como_error();
  if (contenido->size() > kTopeDeArchivoEntero) return crecio_de_mas(contenido->size());
  return respuesta_de_archivo_entero(archivo, &*contenido);
}

Resultado<plataforma::MemoriaCompartida> leer_a_memoria_compartida(ArchivoDeLectura& archivo) {
  // Small enough to stay in the cache between the read and the write, and kept by the thread:
  // a new buffer would be fresh memory on every call.
  constexpr std::size_t kTrozo = std::size_t{512} << 10;
  thread_local const std::unique_ptr<char[]> trozo = std::make_unique_for_overwrite<char[]>(kTrozo);
  auto memoria = plataforma::EscrituraCompartida::empezar("zavel-archivo");
  if (!memoria) return std::move(memoria).como_error();
  std::uint64_t leidos = 0;
  for (;;) {
    auto r = archivo.leer(trozo.get(), kTrozo);
    if (!r) return std::move(r).como_error();
    if (*r == 0) break;
    leidos += *r;
    // A file that keeps growing would never end.
    if (leidos > kTopeDeArchivoEntero) return crecio_de_mas(leidos);
    if (auto e = memoria->escribir({trozo.get(), *r}); !e) return std::move(e).como_error();
  }
  return std::move(*memoria).sellar();
}

std::string respuesta_de_archivo_entero(const ArchivoDeLectura& archivo,
                                        const std::string* contenido) {
  const std::string nombre = nlohmann::json(nombre_de_ruta(archivo.ruta()))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string medio =
      ",\"bytes\":" + std::to_string(archivo.metadatos().tamano) + ",\"nombre\":" + nombre + "}";
  if (!contenido) return "{\"base64\":null" + medio;
  std::string respuesta;
  respuesta.reserve(13 + largo_base64(contenido->size()) + medio.size());
  respuesta += "{\"base64\":\"";
  anexar_base64(respuesta,
                std::span<const std::uint8_t>(
                    reinterpret_cast<const std::uint8_t*>(contenido->data()), contenido->size()));
  respuesta += '"';
  respuesta += medio;
  return respuesta;
}

}  // namespace zavel::archivos
