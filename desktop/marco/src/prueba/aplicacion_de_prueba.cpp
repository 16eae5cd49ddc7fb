#include "marco/prueba/aplicacion_de_prueba.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "marco/runtime.hpp"

namespace marco::prueba {

namespace {

class CanalDePrueba : public CanalDeRespuesta {
 public:
  explicit CanalDePrueba(std::shared_ptr<std::promise<Contestacion>> p) : p_(std::move(p)) {}
  void resolver(std::string json) override { p_->set_value({true, std::move(json)}); }
  void rechazar(std::string json) override { p_->set_value({false, std::move(json)}); }

 private:
  std::shared_ptr<std::promise<Contestacion>> p_;
};

}  // namespace

std::string Contestacion::texto() const {
  auto v = nlohmann::json::parse(json, nullptr, false);
  if (v.is_string()) return v.get<std::string>();
  return json;
}

void DialogosGuionados::responder(std::optional<std::string> ruta) {
  std::lock_guard b(mutex_);
  respuestas_.push_back(std::move(ruta));
}

std::vector<PedidoDeDialogo> DialogosGuionados::pedidos() const {
  std::lock_guard b(mutex_);
  return pedidos_;
}

std::vector<std::string> DialogosGuionados::tipos() const {
  std::lock_guard b(mutex_);
  return tipos_;
}

void DialogosGuionados::retener(bool si) {
  std::lock_guard b(mutex_);
  retener_ = si;
}

std::size_t DialogosGuionados::abiertos() const {
  std::lock_guard b(mutex_);
  return abiertos_.size();
}

std::optional<std::string> DialogosGuionados::siguiente() {
  if (respuestas_.empty()) return std::nullopt;
  auto r = std::move(respuestas_.front());
  respuestas_.pop_front();
  return r;
}

void DialogosGuionados::soltar() {
  std::vector<std::pair<AlElegir, std::optional<std::string>>> listos;
  {
    std::lock_guard b(mutex_);
    for (auto& [id, fin] : abiertos_) listos.emplace_back(std::move(fin), siguiente());
    abiertos_.clear();
  }
  for (auto& [fin, r] : listos) fin(std::move(r));
}

std::function<void()> DialogosGuionados::mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido,
                                                 AlElegir fin) {
  std::optional<std::string> r;
  std::uint64_t id = 0;
  {
    std::lock_guard b(mutex_);
    pedidos_.push_back(std::move(pedido));
    tipos_.push_back(tipo == TipoDeDialogo::archivo   ? "archivo"
                     : tipo == TipoDeDialogo::carpeta ? "carpeta"
                                                      : "destino");
    if (retener_) {
      id = ++ultimo_;
      abiertos_.emplace_back(id, std::move(fin));
    } else {
      r = siguiente();
    }
  }
  if (id == 0) {
    fin(std::move(r));
    return [] {};
  }
  return [this, id] {
    AlElegir cerrado;
    {
      std::lock_guard b(mutex_);
      for (auto it = abiertos_.begin(); it != abiertos_.end(); ++it) {
        if (it->first != id) continue;
        cerrado = std::move(it->second);
        abiertos_.erase(it);
        break;
      }
    }
    if (cerrado) cerrado(std::nullopt);
  };
}

AplicacionDePrueba::AplicacionDePrueba(Constructor& constructor) {
  constructor.poner_estado_en(estado());
  oyentes_ = constructor.oyentes();
  manejador_ = constructor.manejador();
}

void AplicacionDePrueba::emitir(std::string_view evento, std::string payload_json) {
  std::lock_guard b(mutex_);
  eventos_.emplace_back(std::string(evento), std::move(payload_json));
}

void AplicacionDePrueba::poner_tema(std::string_view ventana, Tema tema) {
  std::lock_guard b(mutex_);
  temas_.emplace_back(std::string(ventana), tema);
}

void AplicacionDePrueba::salir(int codigo) {
  std::lock_guard b(mutex_);
  codigo_ = codigo;
}

std::vector<std::pair<std::string, std::string>> AplicacionDePrueba::eventos() const {
  std::lock_guard b(mutex_);
  return eventos_;
}

std::vector<std::pair<std::string, Tema>> AplicacionDePrueba::temas() const {
  std::lock_guard b(mutex_);
  return temas_;
}

std::optional<int> AplicacionDePrueba::codigo_de_salida() const {
  std::lock_guard b(mutex_);
  return codigo_;
}

std::future<Contestacion> AplicacionDePrueba::enviar(std::string orden, Carga argumentos,
                                                     std::string ventana) {
  auto promesa = std::make_shared<std::promise<Contestacion>>();
  auto futuro = promesa->get_future();
  Llamada llamada{orden, std::move(argumentos), Respuesta(std::make_unique<CanalDePrueba>(promesa)),
                  this, std::move(ventana)};
  if (!manejador_) throw std::logic_error("no call handler installed");
  if (!manejador_(std::move(llamada))) {
    llamada.respuesta.error(texto_orden_desconocida(orden));
  }
  return futuro;
}

Contestacion AplicacionDePrueba::llamar(std::string orden, Carga argumentos,
                                        std::chrono::milliseconds limite) {
  auto f = enviar(std::move(orden), std::move(argumentos));
  if (f.wait_for(limite) != std::future_status::ready) {
    throw std::runtime_error("the call was not answered in time");
  }
  return f.get();
}

void AplicacionDePrueba::evento_de_ventana(const EventoDeVentana& evento, std::string ventana) {
  for (auto& oyente : oyentes_) oyente(*this, ventana, evento);
}

AplicacionDePruebaConstruida::AplicacionDePruebaConstruida(Constructor& constructor, Bucle bucle)
    : app_(std::make_unique<AplicacionDePrueba>(constructor)), bucle_(std::move(bucle)) {}

AplicacionDePruebaConstruida::~AplicacionDePruebaConstruida() = default;

int AplicacionDePruebaConstruida::ejecutar() {
  const int codigo = bucle_(*app_);
  // No main loop here: replies and dialogs answer on the threads that make them.
  tareas_terminadas_ = Runtime::global().terminar_tareas(
      kPlazoDeCierre, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  return codigo;
}

namespace {

class ServicioQueRechaza : public ServicioNativo {
 public:
  explicit ServicioQueRechaza(std::string nombre) : nombre_(std::move(nombre)) {}
  std::string_view nombre() const override { return nombre_; }
  void atender(std::string_view operacion, Llamada llamada) override {
    llamada.respuesta.error(nombre_ + "." + std::string(operacion) +
                            " is not served by the test backend");
  }

 private:
  std::string nombre_;
};

// Tells the test when the application it built is gone.
class ConAviso : public AplicacionDePruebaConstruida {
 public:
  ConAviso(Constructor& constructor, Bucle bucle, std::shared_ptr<std::atomic<bool>> destruida)
      : AplicacionDePruebaConstruida(constructor, std::move(bucle)),
        destruida_(std::move(destruida)) {}
  ~ConAviso() override {
    if (destruida_) *destruida_ = true;
  }

 private:
  std::shared_ptr<std::atomic<bool>> destruida_;
};

}  // namespace

Backend backend_de_prueba(AplicacionDePruebaConstruida::Bucle bucle,
                          std::shared_ptr<std::atomic<bool>> destruida) {
  Backend b;
  b.dialogos = [] { return std::make_unique<ServicioQueRechaza>("dialog"); };
  b.actualizador = [] { return std::make_unique<ServicioQueRechaza>("updater"); };
  b.proceso = [] { return std::make_unique<ServicioQueRechaza>("process"); };
  b.construir = [bucle = std::move(bucle), destruida](
                    Constructor constructor,
                    Contexto) -> zavel::Resultado<std::unique_ptr<AplicacionConstruida>> {
    return std::unique_ptr<AplicacionConstruida>(
        std::make_unique<ConAviso>(constructor, bucle, destruida));
  };
  return b;
}

}  // namespace marco::prueba
