#include "marco/dialogos.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "marco/runtime.hpp"

namespace marco {

namespace {

// What the dialog's answer and the runtime's stop share: the first answer resumes the task,
// and a stop closes the dialog, which then answers nullopt.
struct Espera {
  std::mutex mutex;
  PedidoDeDialogo pedido;
  std::optional<std::string> respuesta;
  std::function<void()> reanudar;  // posts the awaiting task's continuation
  std::function<void()> cerrar;    // the backend's early close, once shown
  bool contestada = false;
  bool parada = false;

  void contestar(std::optional<std::string> r) {
    std::function<void()> seguir;
    std::function<void()> cerrado;  // the backend's close may hold this state: let it go
    {
      std::lock_guard b(mutex);
      if (contestada) return;
      contestada = true;
      respuesta = std::move(r);
      seguir = std::move(reanudar);
      cerrado = std::move(cerrar);
    }
    seguir();
  }

  void parar() {
    std::function<void()> c;
    {
      std::lock_guard b(mutex);
      if (contestada) return;
      parada = true;
      c = cerrar;
    }
    if (c) c();
  }
};

}  // namespace

asio::awaitable<std::optional<std::string>> elegir(Dialogos& dialogos, TipoDeDialogo tipo,
                                                   PedidoDeDialogo pedido) {
  auto espera = std::make_shared<Espera>();
  espera->pedido = std::move(pedido);
  std::stop_callback<std::function<void()>> al_parar(
      Runtime::global().parada(), std::function<void()>([espera] { espera->parar(); }));
  // Only a pointer and the shared state are captured (see esperar_tarea_bloqueante on g++ 12).
  auto iniciar = [espera_ = espera, d_ = &dialogos, tipo_ = tipo](auto manejador) {
    // Locals: once the answer comes, the task may resume elsewhere and free this closure
    // while this thread is still here.
    const auto espera = espera_;
    auto* const d = d_;
    const auto tipo = tipo_;
    auto h = std::make_shared<decltype(manejador)>(std::move(manejador));
    bool parada = false;
    {
      std::lock_guard b(espera->mutex);
      espera->reanudar = [h] {
        auto ejecutor = asio::get_associated_executor(*h);
        // Posted, never run here: the answer may come while the initiation still runs.
        asio::post(ejecutor, std::move(*h));
      };
      parada = espera->parada;
    }
    if (parada) {
      espera->contestar(std::nullopt);
      return;
    }
    auto cerrar =
        d->mostrar(tipo, std::move(espera->pedido),
                   [espera](std::optional<std::string> r) { espera->contestar(std::move(r)); });
    {
      std::lock_guard b(espera->mutex);
      if (!espera->contestada) espera->cerrar = cerrar;
      parada = espera->parada && !espera->contestada;
    }
    // The stop came while the dialog was being shown.
    if (parada && cerrar) cerrar();
  };
  auto op = asio::async_initiate<const asio::use_awaitable_t<>, void()>(std::move(iniciar),
                                                                        asio::use_awaitable);
  co_await std::move(op);
  std::lock_guard b(espera->mutex);
  co_return std::move(espera->respuesta);
}

}  // namespace marco
