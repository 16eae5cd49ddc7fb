#include "archivos/lecturas_nativas.hpp"

#include <memory>
#include <system_error>
#include <thread>

#include "archivos/columnas_por_diccionario.hpp"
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
  // The columns are put in the page's form and sent on a thread of their own: the reading
  // thread goes back to the table at once. It ends before the answer goes, which follows them.
  std::jthread aparte;
  nucleo::AdelantoDeColumnas adelantar;
  if (respuesta != nullptr) {
    adelantar = [respuesta, &aparte](std::string columnas) {
      if (!respuesta->puede_adelantar()) return false;
      const auto enviar = [respuesta](std::string c) {
        columnas_por_diccionario(c);
        respuesta->adelantar({"tabla", "columnas"}, std::move(c));
      };
      // Kept here until the thread has started: without one, they go from this thread.
      auto texto = std::make_shared<std::string>(std::move(columnas));
      try {
        aparte = std::jthread([enviar, texto] { enviar(std::move(*texto)); });
      } catch (const std::system_error&) {
        enviar(std::move(*texto));
      }
      return true;
    };
  }
  return nucleo::recorrer_delimitado(archivo, muestra_max, emisor, reloj,
                                     nucleo::hilos_de_perfil_por_omision(), adelantar);
}

}  // namespace zavel::archivos
