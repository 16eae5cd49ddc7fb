// Headless backend: the framework's interface in-process, for tests. No display needed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "marco/aplicacion.hpp"
#include "marco/constructor.hpp"
#include "marco/dialogos.hpp"
#include "marco/llamada.hpp"
#include "marco/motor.hpp"

namespace marco::prueba {

// How a call was settled.
struct Contestacion {
  bool ok = false;
  std::string json;  // the value (ok) or the reason (rejected), as JSON text
  // The reason as text when it is a JSON string.
  std::string texto() const;
};

// Dialogs that answer from a script instead of the user: at once with the next queued answer
// (none queued: the user cancels), or, while held, only when released or closed early.
class DialogosGuionados : public Dialogos {
 public:
  // Queues the answer of the next pick (nullopt: the user cancels).
  void responder(std::optional<std::string> ruta);
  // While held, picks stay open like a dialog the user has not answered yet.
  void retener(bool si);
  // Answers every pick still open with the queued answers, in order.
  void soltar();
  std::size_t abiertos() const;
  std::vector<PedidoDeDialogo> pedidos() const;
  std::vector<std::string> tipos() const;  // "archivo", "carpeta", "destino" per pick

  std::function<void()> mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido, AlElegir fin) override;

 private:
  std::optional<std::string> siguiente();  // with mutex_ held
  mutable std::mutex mutex_;
  std::deque<std::optional<std::string>> respuestas_;
  std::vector<PedidoDeDialogo> pedidos_;
  std::vector<std::string> tipos_;
  bool retener_ = false;
  std::uint64_t ultimo_ = 0;
  std::vector<std::pair<std::uint64_t, AlElegir>> abiertos_;
};

// A call's reply channel that settles a promise: for tests that hand a call record to a
// service or a command themselves.
std::unique_ptr<CanalDeRespuesta> canal_de_prueba(std::shared_ptr<std::promise<Contestacion>> p);

// One window "main" and nothing else: what a headless application is built from by default.
DescripcionDeAplicacion descripcion_de_prueba();

// The headless application: the engine's real assembly and bridge, with windows that exist only
// as labels and titles, and scripted dialogs. Its "main thread" is whichever thread calls: work
// meant for it runs at once.
class AplicacionDePrueba : public Motor {
 public:
  // The event loop of a headless run: a function of the test; its result is the exit status
  // unless the page asked for another first.
  using Bucle = std::function<int(AplicacionDePrueba& app)>;

  // Built at once with an empty builder (throws std::logic_error when the assembly fails).
  AplicacionDePrueba();
  // Built at once from the builder's services, state, window listeners and call handler.
  explicit AplicacionDePrueba(Constructor constructor,
                              DescripcionDeAplicacion descripcion = descripcion_de_prueba());
  // For the backend: built later, through construir(), as any backend's application.
  AplicacionDePrueba(Constructor constructor, DescripcionDeAplicacion descripcion, Bucle bucle);
  ~AplicacionDePrueba() override;

  void emitir(std::string_view evento, std::string payload_json) override;
  Dialogos& dialogos() override { return dialogos_; }
  void poner_tema(std::string_view ventana, Tema tema) override;

  DialogosGuionados& guion() { return dialogos_; }
  // Every event emitted, listened to or not, in order.
  std::vector<std::pair<std::string, std::string>> eventos() const;
  // What reached each window's page: (window, script).
  std::vector<std::pair<std::string, std::string>> scripts() const;
  std::vector<std::pair<std::string, Tema>> temas() const;
  std::optional<int> codigo_de_salida() const;

  void poner_manejador(ManejadorDeLlamadas manejador) { cambiar_manejador(std::move(manejador)); }

  // Delivers a call as the page would, with this run's key, through the bridge. The future
  // settles when the call is answered; a call the handler does not take is rejected with the
  // framework's command-not-found text.
  std::future<Contestacion> enviar(std::string orden, Carga argumentos,
                                   std::string ventana = "main");
  // enviar() and wait (at most `limite`; a call still pending then fails the wait).
  Contestacion llamar(std::string orden, Carga argumentos,
                      std::chrono::milliseconds limite = std::chrono::seconds(60));

  // Delivers a window event as the main thread would (a drop also tells the page).
  void evento_de_ventana(const EventoDeVentana& evento, std::string ventana = "main");

  // Set when the application is destroyed.
  void avisar_al_destruir(std::shared_ptr<std::atomic<bool>> destruida) {
    destruida_ = std::move(destruida);
  }

 private:
  zavel::Resultado<void> abrir() override { return {}; }
  std::string origen_propio() const override { return "zavel://localhost"; }
  zavel::Resultado<void> preparar_motor() override { return {}; }
  zavel::Resultado<void> crear_ventana(const AjustesDeVentana& ajustes) override;
  void correr_bucle() override;
  void terminar_bucle() override {}
  void girar_bucle() override;
  void en_hilo_principal(std::function<void()> f) override { f(); }
  bool muestra_contenido_propio(std::string_view ventana) override;
  void ejecutar_script(std::string_view ventana, const std::string& js) override;
  std::optional<std::string> titulo(std::string_view ventana) override;
  bool alternar_herramientas(std::string_view) override { return false; }
  std::string version_del_motor() override { return "headless"; }

  mutable std::mutex mutex_;
  DialogosGuionados dialogos_;
  Bucle bucle_;
  std::vector<std::pair<std::string, std::string>> ventanas_;  // label, title
  std::vector<std::pair<std::string, std::string>> eventos_;
  std::vector<std::pair<std::string, std::string>> scripts_;
  std::vector<std::pair<std::string, Tema>> temas_;
  std::shared_ptr<std::atomic<bool>> destruida_;
};

struct OpcionesDePrueba {
  // The event loop; none: it ends at once with 0.
  AplicacionDePrueba::Bucle bucle;
  // Set when the application is destroyed.
  std::shared_ptr<std::atomic<bool>> destruida;
  // Called with the builder and the description when the application is built, before the
  // assembly; a failure ends the build with it, as a display that cannot open would.
  std::function<zavel::Resultado<void>(const Constructor&, const DescripcionDeAplicacion&)>
      al_construir;
};

// The headless backend: its services answer every page operation with an error, and its
// application goes through the engine's assembly and runs `bucle` as its event loop.
Backend backend_de_prueba(OpcionesDePrueba opciones);
inline Backend backend_de_prueba(AplicacionDePrueba::Bucle bucle,
                                 std::shared_ptr<std::atomic<bool>> destruida = nullptr) {
  return backend_de_prueba(OpcionesDePrueba{std::move(bucle), std::move(destruida), {}});
}

}  // namespace marco::prueba
