#include "archivos/lecturas_nativas.hpp"

#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "archivos/columnas_para_la_pagina.hpp"
#include "archivos/concedidos.hpp"
#include "nucleo/huella.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace zavel::archivos {

namespace {

// Threads that make the page's form of the columns, each of a group of them, while the table
// pass goes on: the page starts taking them in that much sooner.
constexpr unsigned kGruposDeColumnas = 4;

// The sample's columns, taken from the reading.
struct Columnas {
  std::vector<std::string> nombres;
  std::vector<nucleo::ValoresDeMuestra> valores;
};

}  // namespace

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
  // The columns are written, put in the page's form and sent on a thread of their own, which
  // takes the sample's cells: the reading thread goes back to the table at once. It ends before
  // the answer goes, which follows them.
  std::jthread aparte;
  nucleo::AdelantoDeColumnas adelantar;
  if (respuesta != nullptr) {
    adelantar = [respuesta, &aparte](const std::vector<std::string>& nombres,
                                     std::vector<nucleo::ValoresDeMuestra>& muestra) {
      if (!respuesta->puede_adelantar()) return false;
      auto columnas = std::make_shared<Columnas>(Columnas{nombres, {}});
      columnas->valores.reserve(muestra.size());
      for (auto& m : muestra) columnas->valores.push_back(std::move(m));
      const auto enviar = [respuesta](Columnas& c) {
        respuesta->adelantar_en_trozos(
            {"tabla", "columnas"},
            columnas_para_la_pagina(c.nombres, std::move(c.valores), kGruposDeColumnas));
      };
      // Without a thread, they go from this one.
      try {
        aparte = std::jthread([enviar, columnas] { enviar(*columnas); });
      } catch (const std::system_error&) {
        enviar(*columnas);
      }
      return true;
    };
  }
  return nucleo::recorrer_delimitado(archivo, muestra_max, emisor, reloj,
                                     nucleo::hilos_de_perfil_por_omision(), adelantar);
}

}  // namespace zavel::archivos
