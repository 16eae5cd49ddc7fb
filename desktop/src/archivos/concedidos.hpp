// Granted files and folders opened once: what was opened is what is checked, and what is read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "archivos/archivos_frases.hpp"
#include "archivos/autorizadas.hpp"
#include "plataforma/archivo.hpp"
#include "zavel/resultado.hpp"

namespace zavel::archivos {

// Opens the page's path once, links followed, and checks the canonical form read from the open
// descriptor against the grants; when nothing could be opened, the text as received is checked
// instead, and a granted one answers the system's error. Refused: the refusal sentence, the
// file untouched. `tras_la_verificacion` runs after the check and before any read (a seam for
// tests). Blocking: run it on the pool.
Resultado<plataforma::ArchivoDeLectura> abrir_concedido(
    Autorizadas& estado, const std::string& ruta,
    const std::function<void()>& tras_la_verificacion = {});

// A granted folder: opened once and checked as above. `abierta` is empty when the granted path
// could not be opened (granted as received); `ruta` is the form that was checked, for replies.
struct CarpetaConcedida {
  std::optional<plataforma::CarpetaAbierta> abierta;
  std::string ruta;
};
Resultado<CarpetaConcedida> abrir_carpeta_concedida(Autorizadas& estado, const std::string& ruta);

// Reading only goes on with a regular file or a folder (which then fails as the system fails
// it); a pipe, socket or device gets the reading commands' sentence before anything waits.
Resultado<void> solo_archivos(const plataforma::ArchivoDeLectura& archivo);

// A path chosen in a dialog as its folder and final name ("." when it has none), so that the
// name is looked up beneath the folder. Pure, any thread.
std::pair<std::string, std::string> carpeta_y_nombre(std::string_view ruta);

// A path chosen in a dialog, taken beneath its own folder: the folder opened, then
// `paso(carpeta, nombre)` (an open or a write destination) run there. A link that leads out of the
// folder is refused with its sentence. Blocking.
template <class Paso>
auto debajo_de_su_carpeta(const std::string& elegida, Paso paso)
    -> decltype(paso(std::declval<const plataforma::CarpetaAbierta&>(), "").resultado) {
  const auto [carpeta, nombre] = carpeta_y_nombre(elegida);
  auto abierta = plataforma::CarpetaAbierta::abrir(carpeta);
  if (!abierta) return std::move(abierta).como_error();
  auto hallado = paso(*abierta, nombre);
  if (hallado.fuera) return fallo(texto_enlace_fuera(elegida), Clase::fuera_de_la_carpeta);
  return std::move(hallado.resultado);
}

}  // namespace zavel::archivos
