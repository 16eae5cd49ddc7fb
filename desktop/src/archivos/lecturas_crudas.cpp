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

Resultado<std::string> leer_archivo_entero(ArchivoDeLectura& archivo) {
  // Sized from the open, one byte more so that the end is found without growing; a file that
  // grew since is read to its end all the same.
  const std::uint64_t bytes = archivo.metadatos().tamano;
  std::vector<std::uint8_t> contenido(static_cast<std::size_t>(bytes) + 1);
  std::size_t largo = 0;
  for (;;) {
    if (largo == contenido.size())
      contenido.resize(contenido.size() + std::max<std::size_t>(65'536, largo / 2));
    auto r = archivo.leer(contenido.data() + largo, contenido.size() - largo);
    if (!r) return std::move(r).como_error();
    if (*r == 0) break;
    largo += *r;
  }

  const std::string nombre = nlohmann::json(nombre_de_ruta(archivo.ruta()))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string medio = "\",\"bytes\":" + std::to_string(bytes) + ",\"nombre\":";
  std::string respuesta;
  respuesta.reserve(12 + largo_base64(largo) + medio.size() + nombre.size() + 1);
  respuesta += "{\"base64\":\"";
  anexar_base64(respuesta, std::span<const std::uint8_t>(contenido.data(), largo));
  respuesta += medio;
  respuesta += nombre;
  respuesta += '}';
  return respuesta;
}

}  // namespace zavel::archivos
