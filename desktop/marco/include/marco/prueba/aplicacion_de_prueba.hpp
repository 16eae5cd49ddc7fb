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

class AplicacionDePrueba : public Aplicacion {
 public:
  AplicacionDePrueba() = default;
  // Takes the builder's state, window listeners and call handler.
  explicit AplicacionDePrueba(Constructor& constructor);

  void emitir(std::string_view evento, std::string payload_json) override;
  Dialogos& dialogos() override { return dialogos_; }
  void poner_tema(std::string_view ventana, Tema tema) override;
  void salir(int codigo) override;

  DialogosGuionados& guion() { return dialogos_; }
  std::vector<std::pair<std::string, std::string>> eventos() const;
  std::vector<std::pair<std::string, Tema>> temas() const;
  std::optional<int> codigo_de_salida() const;

  void poner_manejador(ManejadorDeLlamadas manejador) { manejador_ = std::move(manejador); }

  // Delivers a call as the page would. The future settles when the call is answered; a call
  // the handler does not take is rejected with the framework's command-not-found text.
  std::future<Contestacion> enviar(std::string orden, Carga argumentos,
                                   std::string ventana = "main");
  // enviar() and wait (at most `limite`; a call still pending then fails the wait).
  Contestacion llamar(std::string orden, Carga argumentos,
                      std::chrono::milliseconds limite = std::chrono::seconds(60));

  // Delivers a window event to every listener, as the main thread would.
  void evento_de_ventana(const EventoDeVentana& evento, std::string ventana = "main");

 private:
  mutable std::mutex mutex_;
  DialogosGuionados dialogos_;
  std::vector<std::pair<std::string, std::string>> eventos_;
  std::vector<std::pair<std::string, Tema>> temas_;
  std::optional<int> codigo_;
  ManejadorDeLlamadas manejador_;
  std::vector<OyenteDeVentana> oyentes_;
};

// The headless application as a backend builds it: its "event loop" is a function of the test,
// and the loop's end is the real one: the application's tasks end (Runtime::terminar_tareas)
// before ejecutar() returns and the start-up may destroy the application.
class AplicacionDePruebaConstruida : public AplicacionConstruida {
 public:
  using Bucle = std::function<int(AplicacionDePrueba& app)>;
  AplicacionDePruebaConstruida(Constructor& constructor, Bucle bucle);
  ~AplicacionDePruebaConstruida() override;
  int ejecutar() override;
  bool se_puede_destruir() const override { return tareas_terminadas_; }

 private:
  std::unique_ptr<AplicacionDePrueba> app_;
  Bucle bucle_;
  bool tareas_terminadas_ = true;
};

// A backend whose services answer every operation with an error and whose application runs
// `bucle` as its event loop. `destruida` (optional) is set when the application is destroyed.
Backend backend_de_prueba(AplicacionDePruebaConstruida::Bucle bucle,
                          std::shared_ptr<std::atomic<bool>> destruida = nullptr);

}  // namespace marco::prueba
