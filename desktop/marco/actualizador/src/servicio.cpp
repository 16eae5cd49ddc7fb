/*
 * Provides the native "updater" service, which answers the page's check, download, install and
 * download_and_install calls. preparar builds the updater settings once from the application
 * description and an optional adjust hook. Each call copies those settings and runs as a coroutine
 * that hands the blocking network and file work to esperar_tarea_bloqueante. A shared Pendiente
 * links the calls: a check records the offer, a download stores the verified package, and an
 * install takes it. Download and install calls made before a successful check are refused.
 */
#include "marco/actualizacion/servicio.hpp"

#include <chrono>
#include <mutex>
#include <optional>

#include "marco/actualizacion/actualizador.hpp"
#include "marco/runtime.hpp"
#include "plataforma/reemplazo_atomico.hpp"

namespace marco {

namespace {

using actualizacion::AjustesDelActualizador;
using actualizacion::Oferta;

// What one run of the service has found and fetched so far.
struct Pendiente {
  // Guards both fields below; it is never held across a co_await.
  std::mutex mutex;
  std::optional<Oferta> oferta;
  std::shared_ptr<actualizacion::PaqueteVerificado> paquete;  // downloaded, not yet installed
};

// The JSON object is dumped with its keys in sorted order, so the page receives fecha, notas,
// version, versionActual.
std::string oferta_json(const Oferta& o, const VersionSemantica& actual) {
  std::string version_actual = std::to_string(actual.mayor) + "." + std::to_string(actual.menor) +
                               "." + std::to_string(actual.parche);
  return nlohmann::json{{"fecha", o.fecha},
                        {"notas", o.notas},
                        {"version", o.version_texto},
                        {"versionActual", version_actual}}
      .dump();
}

// Reports download progress on the page's channel, at most every 100 ms and at the end.
actualizacion::AvanceDeDescarga avance_por_canal(Aplicacion* app,
                                                 std::optional<std::string> canal) {
  // Without a channel, the result is an empty callback, which recibir_https skips.
  if (!canal) return {};
  // Shared so that every copy of the callback sees the same time of the last report.
  auto ultimo = std::make_shared<std::chrono::steady_clock::time_point>();
  return
      [app, canal = *canal, ultimo](std::uint64_t recibidos, std::optional<std::uint64_t> total) {
        auto ahora = std::chrono::steady_clock::now();
        // Known only when the server sent a length: 300000 of 300000 counts as the end and is
        // always reported, even inside the 100 ms window.
        bool fin = total && recibidos >= *total;
        if (!fin && ahora - *ultimo < std::chrono::milliseconds(100)) return;
        *ultimo = ahora;
        nlohmann::json carga{{"recibidos", recibidos}};
        carga["total"] = total ? nlohmann::json(*total) : nlohmann::json(nullptr);
        app->emitir(canal, carga.dump());
      };
}

// Answers the call when the blocking work did not end (the runtime's description after
// `prefijo`) or ended in a failure of its own; false when it succeeded.
template <class T>
bool fallo_contestado(const zavel::Resultado<zavel::Resultado<T>>& r, Respuesta& respuesta,
                      std::string_view prefijo) {
  // The outer result fails when the blocking task itself could not run or finish; the inner one is
  // the work's own failure, passed on without the prefix.
  if (!r) {
    respuesta.error(std::string(prefijo) + r.error());
    return true;
  }
  if (!*r) {
    respuesta.error(r->error());
    return true;
  }
  return false;
}

class ServicioDeActualizacion : public ServicioNativo {
 public:
  explicit ServicioDeActualizacion(AjusteDelActualizador ajustar) : ajustar_(std::move(ajustar)) {}

  std::string_view nombre() const override { return "updater"; }

  // Only "endpoints" and "pubkey" are read from the plugin's configuration, and non-string
  // endpoint entries are skipped.
  void preparar(const DescripcionDeAplicacion& descripcion) override {
    ajustes_.version_actual = descripcion.paquete.version;
    ajustes_.plataforma = actualizacion::plataforma_de_la_compilacion();
    auto it = descripcion.configuracion.plugins.find("updater");
    if (it != descripcion.configuracion.plugins.end()) {
      const auto& c = it->second;
      if (auto e = c.find("endpoints"); e != c.end() && e->is_array()) {
        for (const auto& url : *e) {
          if (url.is_string()) ajustes_.endpoints.push_back(url.get<std::string>());
        }
      }
      if (auto k = c.find("pubkey"); k != c.end() && k->is_string()) {
        ajustes_.clave_publica = k->get<std::string>();
      }
    }
    if (auto programa = plataforma::programa_en_ejecucion()) ajustes_.programa = *programa;
    // The hook runs last, so it can override anything read above, such as programa or archivo_ca.
    if (ajustar_) ajustar_(ajustes_);
  }

  // Each coroutine gets its own copy of ajustes_ and shares pendiente_. Unknown operations are
  // answered with an error at once.
  void atender(std::string_view operacion, Llamada llamada) override {
    if (operacion == "check") {
      Runtime::global().lanzar(buscar(std::move(llamada), ajustes_, pendiente_));
    } else if (operacion == "download" || operacion == "install" ||
               operacion == "download_and_install") {
      Runtime::global().lanzar(
          descargar_o_instalar(std::move(llamada), std::string(operacion), ajustes_, pendiente_));
    } else {
      llamada.respuesta.error("updater." + std::string(operacion) + " no existe.");
    }
  }

 private:
  static asio::awaitable<void> buscar(Llamada llamada, AjustesDelActualizador ajustes,
                                      std::shared_ptr<Pendiente> pendiente) {
    auto trabajo = [ajustes, pendiente] {
      // A new check makes an earlier download stale; its file goes here, off the task threads.
      std::shared_ptr<actualizacion::PaqueteVerificado> viejo;
      {
        std::lock_guard b(pendiente->mutex);
        // Taken under the lock but destroyed after it is released, so the slow file removal does
        // not block other calls waiting on the mutex.
        viejo = std::move(pendiente->paquete);
      }
      viejo.reset();
      return actualizacion::buscar_actualizacion(ajustes);
    };
    auto r = co_await esperar_tarea_bloqueante(std::move(trabajo));
    if (fallo_contestado(r, llamada.respuesta, "no se pudo buscar la actualización: ")) co_return;
    std::lock_guard b(pendiente->mutex);
    // Each check replaces the offer, and a check finding nothing clears it, so later downloads are
    // refused again.
    pendiente->oferta = **r;
    if (!pendiente->oferta) {
      llamada.respuesta.ok_json("null");
    } else {
      llamada.respuesta.ok_json(oferta_json(*pendiente->oferta, ajustes.version_actual));
    }
  }

  static asio::awaitable<void> descargar_o_instalar(Llamada llamada, std::string operacion,
                                                    AjustesDelActualizador ajustes,
                                                    std::shared_ptr<Pendiente> pendiente) {
    // The offer is copied out under the lock so the blocking work below uses a stable value even
    // if another check runs meanwhile.
    std::optional<Oferta> oferta;
    {
      std::lock_guard b(pendiente->mutex);
      oferta = pendiente->oferta;
    }
    if (!oferta) {
      llamada.respuesta.error("Primero hay que buscar una actualización.");
      co_return;
    }
    std::optional<std::string> canal;
    if (const auto* args = std::get_if<nlohmann::json>(&llamada.argumentos);
        args && args->is_object()) {
      if (auto c = args->find("canal"); c != args->end() && c->is_string()) canal = *c;
    }
    // "download" only downloads, "install" only installs an earlier download, and
    // "download_and_install" does both in one task.
    const bool descargar = operacion != "install";
    const bool instalar = operacion != "download";
    auto avance = avance_por_canal(llamada.app, canal);
    using Paquete = std::shared_ptr<actualizacion::PaqueteVerificado>;
    // Captures by value, so the task owns the offer, settings, callback and pendiente reference
    // while it runs on another thread.
    auto trabajo = [=]() -> zavel::Resultado<Paquete> {
      Paquete paquete;
      if (descargar) {
        auto descargado = actualizacion::descargar_paquete(ajustes, *oferta, avance);
        if (!descargado) return std::move(descargado).como_error();
        paquete = std::make_shared<actualizacion::PaqueteVerificado>(std::move(descargado).valor());
      } else {
        // A program the package manager owns is refused before asking for a download.
        auto previo = actualizacion::comprobar_antes_de_descargar(ajustes, *oferta);
        if (!previo) return std::move(previo).como_error();
        // Taken, so that two installs cannot both rename it.
        std::lock_guard b(pendiente->mutex);
        // Moved out, so once an install starts the slot stays empty, and a repeated install is
        // answered "Primero hay que descargar la actualización.".
        paquete = std::move(pendiente->paquete);
      }
      if (!paquete) return zavel::fallo("Primero hay que descargar la actualización.");
      // A download-only run hands the package back so the coroutine can store it in pendiente.
      if (!instalar) return paquete;
      auto instalado = actualizacion::instalar_paquete(std::move(*paquete));
      if (!instalado) return std::move(instalado).como_error();
      // After an install there is nothing left to keep, so an empty pointer is returned.
      return Paquete();
    };
    auto r = co_await esperar_tarea_bloqueante(std::move(trabajo));
    if (fallo_contestado(r, llamada.respuesta, "la actualización terminó mal: ")) co_return;
    // Only a download-only run stores its package; the install paths leave the slot as they found
    // it.
    if (!instalar) {
      std::lock_guard b(pendiente->mutex);
      pendiente->paquete = std::move(**r);
    }
    llamada.respuesta.ok_json("null");
  }

  // Optional hook applied at the end of preparar.
  AjusteDelActualizador ajustar_;
  // Filled by preparar and copied into every call.
  AjustesDelActualizador ajustes_;
  // Created with the service and shared with its coroutines, so it outlives any one call.
  std::shared_ptr<Pendiente> pendiente_ = std::make_shared<Pendiente>();
};

}  // namespace

std::unique_ptr<ServicioNativo> crear_servicio_de_actualizacion(AjusteDelActualizador ajustar) {
  return std::make_unique<ServicioDeActualizacion>(std::move(ajustar));
}

}  // namespace marco
