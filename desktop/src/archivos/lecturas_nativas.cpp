#include "archivos/lecturas_nativas.hpp"

#include "archivos/concedidos.hpp"
#include "nucleo/huella.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace zavel::archivos {

Resultado<std::string> firmar_archivo(plataforma::ArchivoDeLectura& archivo) {
  if (auto r = solo_archivos(archivo); !r) return std::move(r).como_error();
  auto huella = nucleo::huella_de_archivo(archivo, {});
  if (!huella) return std::move(huella).como_error();
  return nucleo::serializar_huella(*huella).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace);
}

Resultado<std::string> abrir_delimitado(marco::Aplicacion& app,
                                        plataforma::ArchivoDeLectura& archivo,
                                        std::optional<std::uint64_t> muestra_max,
                                        const nucleo::Reloj& reloj, marco::Respuesta* respuesta) {
  if (auto rechazo = nucleo::rechazo_por_extension(archivo.ruta())) {
    return fallo(std::move(*rechazo));
  }
  if (auto r = solo_archivos(archivo); !r) return std::move(r).como_error();
  const nucleo::EmisorDeProgreso emisor = [&app](const nucleo::Progreso& p) {
    app.emitir(kEventoDeProgreso, nucleo::progreso_a_json(p));
  };
  nucleo::AdelantoDeColumnas adelantar;
  if (respuesta != nullptr) {
    adelantar = [respuesta](std::string columnas) {
      return respuesta->adelantar({"tabla", "columnas"}, std::move(columnas));
    };
  }
  return nucleo::recorrer_delimitado(archivo, muestra_max, emisor, reloj,
                                     nucleo::hilos_de_perfil_por_omision(), adelantar);
}

}  // namespace zavel::archivos
