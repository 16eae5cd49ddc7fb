#include "comandos/correr_ejecucion.hpp"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "comandos/correr_texto.hpp"
#include "marco/runtime.hpp"
#include "plataforma/archivo_entero.hpp"
#include "plataforma/proceso_actual.hpp"
#include "plataforma/proceso_hijo.hpp"
#include "plataforma/temporales.hpp"

namespace zavel::comandos {

std::atomic<std::uint32_t> CONTADOR_DE_CORRIDAS{0};

namespace {

using Reloj = std::chrono::steady_clock;

constexpr int kIntentosDeCarpeta = 64;
constexpr auto kPausa = std::chrono::milliseconds(200);
// How long the pipes are still read after the interpreter has ended, for what it started
// and left writing. Past this everything it started is killed and the pipes are closed, so
// the reply never waits on a leftover process.
constexpr auto kGraciaTrasElFinal = std::chrono::seconds(1);

// The run folder, removed with everything in it when the run ends, however it ends.
class CarpetaDeCorrida {
 public:
  explicit CarpetaDeCorrida(std::string ruta) : ruta_(std::move(ruta)) {}
  CarpetaDeCorrida(const CarpetaDeCorrida&) = delete;
  CarpetaDeCorrida& operator=(const CarpetaDeCorrida&) = delete;
  ~CarpetaDeCorrida() {
    std::error_code ec;  // best effort: something may still hold a file in it
    std::filesystem::remove_all(ruta_, ec);
  }
  const std::string& ruta() const { return ruta_; }
  std::string archivo(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

Resultado<std::unique_ptr<CarpetaDeCorrida>> crear_carpeta_de_corrida() {
  const std::filesystem::path temporal = plataforma::carpeta_temporal();
  for (int intento = 0; intento < kIntentosDeCarpeta; ++intento) {
    const std::uint32_t numero = CONTADOR_DE_CORRIDAS.fetch_add(1);
    const std::string nombre = "zavel-correr-" + std::to_string(plataforma::id_del_proceso()) +
                               "-" + std::to_string(numero);
    std::string ruta = (temporal / nombre).string();
    auto creada = plataforma::crear_carpeta_exclusiva(ruta);
    if (!creada) return fallo("no se pudo crear el directorio temporal: " + creada.error());
    if (*creada) return std::make_unique<CarpetaDeCorrida>(std::move(ruta));
  }
  return fallo("no se pudo crear un directorio temporal");
}

std::string texto_no_encontrado(const FilaDeInterprete& fila, const std::string& motivo) {
  std::string programas;
  for (const auto& p : fila.programas) {
    if (!programas.empty()) programas += " ni ";
    programas += "«" + p + "»";
  }
  return "no se encontró " + programas + " en el PATH (" + motivo + "). Zavel no trae " +
         fila.nombre + " dentro: usa el que tengas instalado." + fila.pista;
}

double segundos_desde(Reloj::time_point inicio) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Reloj::now() - inicio).count();
  return static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
}

}  // namespace

nlohmann::json a_json(const SalidaDeCorrer& s) {
  return nlohmann::json{{"codigo", s.codigo},
                        {"interprete", s.interprete},
                        {"programa", s.programa},
                        {"recortada", s.recortada},
                        {"salida", s.salida},
                        {"segundos", s.segundos},
                        {"vencioElTiempo", s.vencio_el_tiempo}};
}

Resultado<SalidaDeCorrer> ejecutar_interprete(PedidoDeCorrida pedido,
                                              std::chrono::nanoseconds limite) {
  // A run that waited for a thread while the application began to end starts nothing: its
  // interpreter would only be stopped at once, and the end waits for every such run.
  if (marco::Runtime::global().parada_pedida()) throw marco::TareaCancelada();
  auto creada = crear_carpeta_de_corrida();
  if (!creada) return std::move(creada).como_error();
  std::unique_ptr<CarpetaDeCorrida> carpeta = std::move(creada).valor();

  if (auto r = plataforma::guardar_archivo_entero(carpeta->archivo("datos.csv"), pedido.datos_csv,
                                                  plataforma::Permisos::privados);
      !r) {
    return fallo("no se pudo escribir la tabla: " + r.error());
  }
  std::string().swap(pedido.datos_csv);  // up to 64 MiB the run no longer needs
  if (auto r = plataforma::guardar_archivo_entero(carpeta->archivo(pedido.fila.archivo_de_script),
                                                  pedido.script, plataforma::Permisos::privados);
      !r) {
    return fallo("no se pudo escribir el script: " + r.error());
  }
  std::string().swap(pedido.script);

  const Reloj::time_point inicio = Reloj::now();

  // Each name in order until one starts; the table lists one at least, so a failure is known
  // when none did, and the sentence quotes the last one.
  std::optional<plataforma::ProcesoHijo> proceso;
  std::optional<Error> ultimo_fallo;
  for (const auto& nombre : pedido.fila.programas) {
    auto lanzado =
        plataforma::ProcesoHijo::lanzar(nombre, {pedido.fila.archivo_de_script}, carpeta->ruta());
    if (lanzado) {
      proceso.emplace(std::move(lanzado).valor());
      break;
    }
    ultimo_fallo = std::move(lanzado).como_error();
  }
  if (!proceso) {
    return fallo(texto_no_encontrado(pedido.fila, ultimo_fallo->texto), Clase::no_encontrada);
  }

  BufferAcotado salida(retenido_por_flujo());
  BufferAcotado error(retenido_por_flujo());
  const plataforma::ProcesoHijo::Destino a_salida = [&](std::string_view b) { salida.agregar(b); };
  const plataforma::ProcesoHijo::Destino a_error = [&](std::string_view b) { error.agregar(b); };
  std::optional<std::string> fallo_de_lectura;
  auto leer_hasta = [&](Reloj::time_point hasta) {
    auto r = proceso->leer_hasta(hasta, a_salida, a_error);
    if (!r && !fallo_de_lectura) fallo_de_lectura = std::move(r).error();
  };

  bool vencio = false;
  std::uint32_t estado = 0;
  while (true) {
    auto terminado = proceso->terminado();
    if (!terminado) {
      // The program is left running: only the handles are let go (and the folder removed).
      proceso.reset();
      return fallo("no se pudo esperar al proceso: " + terminado.error());
    }
    if (*terminado) {
      estado = **terminado;
      break;
    }
    if (Reloj::now() - inicio > limite) {
      proceso->detener_todo();
      (void)proceso->esperar();
      vencio = true;
      break;
    }
    // The application is ending: the run stops with it (the folder goes as this unwinds).
    if (marco::Runtime::global().parada_pedida()) {
      proceso->detener_todo();
      (void)proceso->esperar();
      throw marco::TareaCancelada();
    }
    // The pause is spent reading, so the interpreter never blocks on a full pipe.
    const Reloj::time_point fin_de_pausa = Reloj::now() + kPausa;
    leer_hasta(fin_de_pausa);
    std::this_thread::sleep_until(fin_de_pausa);
  }

  leer_hasta(Reloj::now() + kGraciaTrasElFinal);
  if (proceso->pipes_abiertas()) {
    proceso->detener_todo();
    proceso->cerrar_pipes();
  }
  // Ends whatever the script left running, also what left its process group.
  proceso.reset();
  // Removing here rather than at the return keeps the order: folder gone, then the reply.
  carpeta.reset();
  if (fallo_de_lectura) return fallo("no se pudo leer la salida: " + *fallo_de_lectura);

  TextoDeSalida texto = componer_salida(salida.datos(), error.datos());
  SalidaDeCorrer r;
  r.interprete = std::move(pedido.interprete);
  r.programa = std::move(pedido.fila.programas);
  r.codigo = vencio ? -1 : static_cast<std::int32_t>(estado);
  r.vencio_el_tiempo = vencio;
  r.salida = std::move(texto.texto);
  r.recortada = texto.recortada;
  r.segundos = segundos_desde(inicio);
  return r;
}

}  // namespace zavel::comandos
