#include "archivos/lecturas_nativas.hpp"

#include "archivos/textos.hpp"
#include "nucleo/huella.hpp"
#include "nucleo/recorrer_delimitado.hpp"
#include "plataforma/archivo.hpp"

namespace zavel::archivos {

namespace {

// A pipe with no writer would hold the reading in its open, and a device may never end, so
// neither reaches the library. A metadata failure is left to the library, which reports it.
Resultado<void> solo_archivos(const std::string& ruta) {
  auto datos = plataforma::metadatos(ruta);
  if (datos && datos->clase == plataforma::ClaseDeArchivo::otra) {
    return fallo(texto_no_es_archivo(ruta));
  }
  return {};
}

}  // namespace

Resultado<std::string> firmar_archivo(const std::string& ruta) {
  if (auto r = solo_archivos(ruta); !r) return std::move(r).como_error();
  auto huella = nucleo::huella_de_archivo(ruta, {});
  if (!huella) return std::move(huella).como_error();
  return nucleo::serializar_huella(*huella).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace);
}

Resultado<std::string> abrir_delimitado(marco::Aplicacion& app, const std::string& ruta,
                                        std::optional<std::uint64_t> muestra_max,
                                        const nucleo::Reloj& reloj, marco::Respuesta* respuesta) {
  if (auto rechazo = nucleo::rechazo_por_extension(ruta)) return fallo(std::move(*rechazo));
  if (auto r = solo_archivos(ruta); !r) return std::move(r).como_error();
  const nucleo::EmisorDeProgreso emisor = [&app](const nucleo::Progreso& p) {
    app.emitir(kEventoDeProgreso, nucleo::progreso_a_json(p));
  };
  nucleo::AdelantoDeColumnas adelantar;
  if (respuesta != nullptr) {
    adelantar = [respuesta](std::string columnas) {
      return respuesta->adelantar({"tabla", "columnas"}, std::move(columnas));
    };
  }
  return nucleo::recorrer_delimitado(ruta, muestra_max, emisor, reloj,
                                     nucleo::hilos_de_perfil_por_omision(), adelantar);
}

}  // namespace zavel::archivos
