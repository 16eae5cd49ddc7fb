/*
 * Stands in for a real application backend in tests. AplicacionDePrueba records windows, scripts,
 * themes and events under one mutex instead of showing anything. enviar and llamar push a page
 * call through the engine's atender with the run's own key, and a CanalDePrueba turns the answer
 * into a future. DialogosGuionados answers dialog requests from a queue of scripted paths, either
 * at once or, when held, only when soltar or the returned closer runs. backend_de_prueba wires
 * these into a Backend whose dialog, updater and process services refuse every operation.
 */
#include "marco/prueba/aplicacion_de_prueba.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "marco/runtime.hpp"

namespace marco::prueba {

namespace {

// Completes the shared promise with the JSON text unchanged: resolver sets the ok flag to true and
// rechazar sets it to false.
class CanalDePrueba : public CanalDeRespuesta {
 public:
  explicit CanalDePrueba(std::shared_ptr<std::promise<Contestacion>> p) : p_(std::move(p)) {}
  void resolver(std::string json) override { p_->set_value({true, std::move(json)}); }
  void rechazar(std::string json) override { p_->set_value({false, std::move(json)}); }

 private:
  std::shared_ptr<std::promise<Contestacion>> p_;
};

}  // namespace

// Parses with exceptions off, so malformed text gives a discarded value instead of throwing. A
// JSON string comes back unquoted and anything else comes back as the raw text: "\"hola\"" gives
// hola, while 42 or malformed text gives the text as it came.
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

// Takes the oldest scripted answer, or nullopt when the queue is empty. It does not lock, because
// its callers already hold mutex_.
std::optional<std::string> DialogosGuionados::siguiente() {
  if (respuestas_.empty()) return std::nullopt;
  auto r = std::move(respuestas_.front());
  respuestas_.pop_front();
  return r;
}

// Each held dialog gets the next scripted answer, in the order the dialogs were opened. The
// callbacks run after the lock is released, so they may call back into this object. A closer run
// afterwards finds no entry and calls nothing.
void DialogosGuionados::soltar() {
  std::vector<std::pair<AlElegir, std::optional<std::string>>> listos;
  {
    std::lock_guard b(mutex_);
    for (auto& [id, fin] : abiertos_) listos.emplace_back(std::move(fin), siguiente());
    abiertos_.clear();
  }
  for (auto& [fin, r] : listos) fin(std::move(r));
}

// Every request and its type are recorded. When not held, fin runs before returning with the next
// scripted answer, and the returned closer does nothing. When held, the dialog gets an id from
// ultimo_, starting at 1 so that 0 means not held, and the closer answers it with nullopt if it is
// still open. Either way fin runs at most once, whichever of soltar and the closer comes first.
// The closer captures this, so it must run while this object lives.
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

std::unique_ptr<CanalDeRespuesta> canal_de_prueba(std::shared_ptr<std::promise<Contestacion>> p) {
  return std::make_unique<CanalDePrueba>(std::move(p));
}

// A description with one window, labelled "main", and every other setting left at its default.
DescripcionDeAplicacion descripcion_de_prueba() {
  DescripcionDeAplicacion d;
  AjustesDeVentana main;
  main.etiqueta = "main";
  d.configuracion.ventanas.push_back(std::move(main));
  return d;
}

namespace {

// Builds a headless application at once, as the tests that make one themselves need.
void construir_ya(AplicacionDePrueba& app) {
  // A failed build throws logic_error carrying the build's error text, so a test cannot go on with
  // a half-built application.
  if (auto r = app.construir(); !r) throw std::logic_error("headless build failed: " + r.error());
}

}  // namespace

AplicacionDePrueba::AplicacionDePrueba() : AplicacionDePrueba(Constructor{}) {}

// Builds right away. The three-argument constructor does not, which lets backend_de_prueba
// register its destruction flag first and return a failed build as a result.
AplicacionDePrueba::AplicacionDePrueba(Constructor constructor, DescripcionDeAplicacion descripcion)
    : AplicacionDePrueba(std::move(constructor), std::move(descripcion), Bucle{}) {
  construir_ya(*this);
}

AplicacionDePrueba::AplicacionDePrueba(Constructor constructor, DescripcionDeAplicacion descripcion,
                                       Bucle bucle)
    : Motor(std::move(constructor), std::move(descripcion)), bucle_(std::move(bucle)) {}

AplicacionDePrueba::~AplicacionDePrueba() {
  // Lets a test that passed a flag through avisar_al_destruir see that the application was
  // destroyed.
  if (destruida_) *destruida_ = true;
}

zavel::Resultado<void> AplicacionDePrueba::crear_ventana(const AjustesDeVentana& ajustes) {
  std::lock_guard b(mutex_);
  // Windows are only recorded. titulo and muestra_contenido_propio look them up by label and take
  // the first match.
  ventanas_.emplace_back(ajustes.etiqueta, ajustes.titulo);
  return {};
}

// With no scripted loop the run ends at once with exit code 0; otherwise the loop's return value
// becomes the exit code.
void AplicacionDePrueba::correr_bucle() { salir(bucle_ ? bucle_(*this) : 0); }

void AplicacionDePrueba::girar_bucle() {
  // No loop here: replies and dialogs answer on the threads that make them.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool AplicacionDePrueba::muestra_contenido_propio(std::string_view ventana) {
  // Any recorded window counts as showing the application's own content.
  return titulo(ventana).has_value();
}

std::optional<std::string> AplicacionDePrueba::titulo(std::string_view ventana) {
  std::lock_guard b(mutex_);
  for (const auto& [etiqueta, titulo] : ventanas_) {
    if (etiqueta == ventana) return titulo;
  }
  return std::nullopt;
}

void AplicacionDePrueba::ejecutar_script(std::string_view ventana, const std::string& js) {
  std::lock_guard b(mutex_);
  scripts_.emplace_back(std::string(ventana), js);
}

void AplicacionDePrueba::emitir(std::string_view evento, std::string payload_json) {
  {
    std::lock_guard b(mutex_);
    eventos_.emplace_back(std::string(evento), payload_json);
  }
  // The event is recorded first, then passed on so the engine still delivers it.
  Motor::emitir(evento, std::move(payload_json));
}

void AplicacionDePrueba::poner_tema(std::string_view ventana, Tema tema) {
  std::lock_guard b(mutex_);
  temas_.emplace_back(std::string(ventana), tema);
}

std::vector<std::pair<std::string, std::string>> AplicacionDePrueba::eventos() const {
  std::lock_guard b(mutex_);
  return eventos_;
}

std::vector<std::pair<std::string, std::string>> AplicacionDePrueba::scripts() const {
  std::lock_guard b(mutex_);
  return scripts_;
}

std::vector<std::pair<std::string, Tema>> AplicacionDePrueba::temas() const {
  std::lock_guard b(mutex_);
  return temas_;
}

std::optional<int> AplicacionDePrueba::codigo_de_salida() const { return codigo_pedido(); }

// The message carries this run's own key from llave_hex, so it passes the bridge's key check. The
// future is fulfilled when the channel is resolved or rejected, including the rejection a
// Respuesta sends when it is dropped unanswered.
std::future<Contestacion> AplicacionDePrueba::enviar(std::string orden, Carga argumentos,
                                                     std::string ventana) {
  auto promesa = std::make_shared<std::promise<Contestacion>>();
  auto futuro = promesa->get_future();
  atender(MensajeDePagina{llave_hex(), std::move(orden), std::move(argumentos)},
          Respuesta(canal_de_prueba(std::move(promesa))), ventana);
  return futuro;
}

Contestacion AplicacionDePrueba::llamar(std::string orden, Carga argumentos,
                                        std::chrono::milliseconds limite) {
  auto f = enviar(std::move(orden), std::move(argumentos));
  // A call not answered within limite throws runtime_error and leaves the pending call as it is.
  if (f.wait_for(limite) != std::future_status::ready) {
    throw std::runtime_error("the call was not answered in time");
  }
  return f.get();
}

void AplicacionDePrueba::evento_de_ventana(const EventoDeVentana& evento, std::string ventana) {
  // Dropped files go to soltar_archivos; every other window event goes to avisar.
  if (evento.tipo == EventoDeVentana::Tipo::arrastre_soltado) {
    soltar_archivos(ventana, evento);
  } else {
    avisar(ventana, evento);
  }
}

namespace {

// Answers every operation with an error naming the service and the operation, for example
// "dialog.open is not served by the test backend".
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

}  // namespace

Backend backend_de_prueba(OpcionesDePrueba opciones) {
  Backend b;
  b.dialogos = [] { return std::make_unique<ServicioQueRechaza>("dialog"); };
  b.actualizador = [] { return std::make_unique<ServicioQueRechaza>("updater"); };
  b.proceso = [] { return std::make_unique<ServicioQueRechaza>("process"); };
  // The optional al_construir hook runs first, and its failure is returned before any application
  // exists. The destruction flag is registered before construir, so it is set even when the build
  // fails and the application is dropped.
  b.construir = [opciones = std::move(opciones)](Constructor constructor,
                                                 DescripcionDeAplicacion descripcion)
      -> zavel::Resultado<std::unique_ptr<AplicacionConstruida>> {
    if (opciones.al_construir) {
      if (auto r = opciones.al_construir(constructor, descripcion); !r)
        return std::move(r).como_error();
    }
    auto app = std::make_unique<AplicacionDePrueba>(std::move(constructor), std::move(descripcion),
                                                    opciones.bucle);
    app->avisar_al_destruir(opciones.destruida);
    if (auto r = app->construir(); !r) return std::move(r).como_error();
    return std::unique_ptr<AplicacionConstruida>(std::move(app));
  };
  return b;
}

}  // namespace marco::prueba
