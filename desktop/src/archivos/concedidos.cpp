/*
 * Opens a path once and checks the grants against what was actually opened, so what the caller
 * reads is what was checked. Folders get the same check, and two helpers screen out non-files and
 * split a dialog's path into folder and name. When nothing can be opened, the received text
 * decides between refusal and the system's own error. An ungranted path gets the same refusal
 * whether or not it opens.
 */
#include "archivos/concedidos.hpp"

#include "archivos/archivos_frases.hpp"
#include "plataforma/rutas.hpp"

namespace zavel::archivos {

using plataforma::FormaDeRuta;

namespace {

// One refusal shared by every rejection, with the same sentence and class whatever the cause.
Error rechazo() { return fallo(std::string(kNoAutorizada), Clase::no_autorizada); }

}  // namespace

Resultado<plataforma::ArchivoDeLectura> abrir_concedido(
    Autorizadas& estado, const std::string& ruta,
    const std::function<void()>& tras_la_verificacion) {
  auto archivo = plataforma::ArchivoDeLectura::abrir(ruta);
  if (!archivo) {
    // A granted path that cannot be opened returns the failed open itself, carrying the system's
    // error.
    if (!esta_autorizada(estado, ruta, FormaDeRuta::recibida)) return rechazo();
    return archivo;
  }
  // The canonical form comes from the opened file, not the received text, and an empty path is
  // refused even when its open succeeded.
  if (ruta.empty() || !esta_autorizada(estado, archivo->ruta(), FormaDeRuta::canonica)) {
    return rechazo();
  }
  // Reached only after the grant check passed, before anything is read.
  if (tras_la_verificacion) tras_la_verificacion();
  return archivo;
}

Resultado<CarpetaConcedida> abrir_carpeta_concedida(Autorizadas& estado, const std::string& ruta) {
  auto carpeta = plataforma::CarpetaAbierta::abrir(ruta);
  if (!carpeta) {
    if (!esta_autorizada(estado, ruta, FormaDeRuta::recibida)) return rechazo();
    // Granted as received but not openable: no folder, with the received text as the checked form.
    return CarpetaConcedida{std::nullopt, ruta};
  }
  if (ruta.empty() || !esta_autorizada(estado, carpeta->ruta(), FormaDeRuta::canonica)) {
    return rechazo();
  }
  // Copied out before `carpeta` is moved into the result.
  std::string canonica = carpeta->ruta();
  return CarpetaConcedida{std::move(carpeta).valor(), std::move(canonica)};
}

Resultado<void> solo_archivos(const plataforma::ArchivoDeLectura& archivo) {
  // Only ClaseDeArchivo::otra is rejected, so regular files and folders both pass.
  if (archivo.metadatos().clase == plataforma::ClaseDeArchivo::otra) {
    return fallo(texto_no_es_archivo(archivo.ruta()), Clase::no_es_archivo);
  }
  return {};
}

std::pair<std::string, std::string> carpeta_y_nombre(std::string_view ruta) {
  const auto final = plataforma::componente_final(ruta);
  std::string_view carpeta = ruta;
  std::string_view nombre = ".";
  if (final) {
    // The folder is the text up to where the final component starts, separator included:
    // "/a/b.csv" with final "b.csv" gives "/a/". A bare "b.csv" gives an empty folder, which
    // becomes ".".
    carpeta = ruta.substr(0, static_cast<std::size_t>(final->data() - ruta.data()));
    nombre = *final;
  }
  if (carpeta.empty()) carpeta = ".";
  return {std::string(carpeta), std::string(nombre)};
}

}  // namespace zavel::archivos
