/*
 * Decodes the page's dialog operations into backend requests and turns the backend's answers into
 * JSON replies. atender looks the operation up in a compile-time table and runs mensaje or elegir.
 * Each reads its arguments through leer, which keeps only the first error, then builds a
 * MensajeDeDialogo or PedidoDeDialogo. The Llamada is then moved into a shared_ptr held by the
 * backend's callback, so the reply is sent when the user answers, after atender has returned.
 * Picks asked through Dialogos::mostrar skip this decoding and are forwarded to the backend.
 */
#include "servicio_de_dialogos.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "marco/argumentos.hpp"

namespace marco {

namespace {

using nlohmann::json;

// The page's argument types; absent or null members take their defaults.
struct TextoDeDialogo {
  std::string texto;
};
struct LogicoDeDialogo {
  bool valor;
};
struct FiltrosDeDialogo {
  std::vector<FiltroDeDialogo> filtros;
};

}  // namespace

// The specializations sit in namespace marco, outside the anonymous namespace, because an explicit
// specialization must be declared in the namespace of its primary template.
template <>
struct Decodificador<TextoDeDialogo> {
  static zavel::Resultado<TextoDeDialogo> decodificar(const json& v, std::string_view clave) {
    if (!v.is_string()) return zavel::fallo("`" + std::string(clave) + "` must be a string");
    return TextoDeDialogo{v.get<std::string>()};
  }
};

template <>
struct Decodificador<LogicoDeDialogo> {
  static zavel::Resultado<LogicoDeDialogo> decodificar(const json& v, std::string_view clave) {
    if (!v.is_boolean()) return zavel::fallo("`" + std::string(clave) + "` must be a boolean");
    return LogicoDeDialogo{v.get<bool>()};
  }
};

template <>
struct Decodificador<FiltrosDeDialogo> {
  // Every element must be an object with a string `name` and an array `extensions` of strings. The
  // first element that breaks this fails the whole list, so a partly valid list is never used.
  static zavel::Resultado<FiltrosDeDialogo> decodificar(const json& v, std::string_view clave) {
    if (!v.is_array()) return zavel::fallo("`" + std::string(clave) + "` must be a list");
    FiltrosDeDialogo salida;
    for (const auto& f : v) {
      const auto nombre = f.is_object() ? f.find("name") : json::const_iterator{};
      const auto ext = f.is_object() ? f.find("extensions") : json::const_iterator{};
      if (!f.is_object() || nombre == f.end() || !nombre->is_string() || ext == f.end() ||
          !ext->is_array()) {
        return zavel::fallo("each of `" + std::string(clave) + "` must be {name, extensions}");
      }
      FiltroDeDialogo filtro;
      filtro.nombre = nombre->get<std::string>();
      for (const auto& e : *ext) {
        if (!e.is_string()) return zavel::fallo(std::string("`extensions` must hold strings"));
        filtro.extensiones.push_back(e.get<std::string>());
      }
      salida.filtros.push_back(std::move(filtro));
    }
    return salida;
  }
};

namespace {

// Arguments are read in reverse order of their keys: when several are wrong, the last key's
// error is the one the page gets.
template <class T>
bool leer(const Llamada& llamada, std::string_view clave, std::optional<T>& destino,
          std::string& error) {
  // Once an error is recorded, later reads are skipped, so the first failing read decides the
  // reply.
  if (!error.empty()) return false;
  auto r = opcional<T>(llamada, clave, kPorOperacion);
  if (!r) {
    error = r.error();
    return false;
  }
  destino = std::move(r).valor();
  return true;
}

// An absent argument reads as the empty string, which the callers treat as "use the default".
std::string texto_de(const std::optional<TextoDeDialogo>& t) { return t ? t->texto : ""; }

// Only '/' is treated as a separator: "/lejos/informe.docx" gives "informe.docx", and a path
// without '/' is returned whole.
std::string ultimo_componente(const std::string& ruta) {
  const auto barra = ruta.find_last_of('/');
  return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

void mensaje(DialogosDelBackend& backend, Llamada& llamada) {
  std::optional<TextoDeDialogo> texto, titulo, tipo, botones;
  std::string error;
  leer(llamada, "buttons", botones, error);
  leer(llamada, "kind", tipo, error);
  leer(llamada, "title", titulo, error);
  leer(llamada, "message", texto, error);
  // `message` is the only required argument. Its absence is reported only when every other
  // argument decoded, keeping the one-error rule.
  if (error.empty() && !texto) error = kPorOperacion.ausente(llamada.orden, "message");
  if (!error.empty()) {
    llamada.respuesta.error(error);
    return;
  }
  MensajeDeDialogo m;
  m.titulo = texto_de(titulo);
  m.texto = texto_de(texto);
  const std::string t = texto_de(tipo), b = texto_de(botones);
  // Any kind other than "error" or "warning", including an absent one, shows an info box.
  // Likewise, any buttons value other than "OkCancel" or "YesNo" gives a single Ok.
  m.tipo = t == "error"     ? MensajeDeDialogo::Tipo::error
           : t == "warning" ? MensajeDeDialogo::Tipo::aviso
                            : MensajeDeDialogo::Tipo::info;
  m.botones = b == "OkCancel" ? MensajeDeDialogo::Botones::ok_cancelar
              : b == "YesNo"  ? MensajeDeDialogo::Botones::si_no
                              : MensajeDeDialogo::Botones::ok;
  // The callback runs later on the backend's main thread, after this frame is gone. The shared_ptr
  // keeps the one Llamada alive inside the copyable std::function. The caller's `llamada` is left
  // moved-from.
  auto compartida = std::make_shared<Llamada>(std::move(llamada));
  backend.mostrar_mensaje(
      *compartida->app, compartida->ventana, std::move(m),
      [compartida](bool aceptado) { compartida->respuesta.ok_json(aceptado ? "true" : "false"); });
}

void elegir(DialogosDelBackend& backend, Llamada& llamada, bool guardar) {
  std::optional<TextoDeDialogo> titulo, defecto;
  std::optional<FiltrosDeDialogo> filtros;
  std::optional<LogicoDeDialogo> varios, carpeta;
  std::string error;
  // save reads only defaultPath, and open reads only directory and multiple. Keys belonging to the
  // other mode are never decoded, so wrong types there cause no error.
  if (guardar) {
    leer(llamada, "defaultPath", defecto, error);
  } else {
    leer(llamada, "directory", carpeta, error);
    leer(llamada, "multiple", varios, error);
  }
  leer(llamada, "filters", filtros, error);
  leer(llamada, "title", titulo, error);
  if (!error.empty()) {
    llamada.respuesta.error(error);
    return;
  }
  PedidoDeDialogo pedido;
  pedido.titulo = texto_de(titulo);
  if (filtros) pedido.filtros = std::move(filtros->filtros);
  if (defecto) pedido.nombre_sugerido = ultimo_componente(defecto->texto);
  const bool muchos = varios && varios->valor;
  // save always gives a destination chooser. For open, `directory: true` selects a folder chooser
  // and anything else a file chooser.
  const TipoDeDialogo tipo = guardar                     ? TipoDeDialogo::destino
                             : carpeta && carpeta->valor ? TipoDeDialogo::carpeta
                                                         : TipoDeDialogo::archivo;
  auto compartida = std::make_shared<Llamada>(std::move(llamada));
  backend.elegir_rutas(
      *compartida->app, compartida->ventana, tipo, std::move(pedido), muchos,
      [compartida, muchos](std::vector<std::string> rutas) {
        // An empty list means the user cancelled, and the reply is JSON null.
        if (rutas.empty()) {
          compartida->respuesta.ok_json("null");
          return;
        }
        // A part of a path that is not valid Unicode becomes U+FFFD.
        const json valor = muchos ? json(rutas) : json(rutas.front());
        compartida->respuesta.ok_json(valor.dump(-1, ' ', false, json::error_handler_t::replace));
      });
}

using Cuerpo = void (*)(DialogosDelBackend& backend, Llamada& llamada);

constexpr TablaDeOperaciones<Cuerpo, 3> kOperaciones{{
    {"message", mensaje},
    {"open", [](DialogosDelBackend& b, Llamada& l) { elegir(b, l, false); }},
    {"save", [](DialogosDelBackend& b, Llamada& l) { elegir(b, l, true); }},
}};
// Checked at compile time, so two entries with one name cannot reach the build.
static_assert(nombres_unicos(kOperaciones), "two dialog operations share a name");

}  // namespace

ServicioDeDialogos::ServicioDeDialogos(std::unique_ptr<DialogosDelBackend> backend)
    : backend_(std::move(backend)) {}

void ServicioDeDialogos::atender(std::string_view operacion, Llamada llamada) {
  // A hit runs the entry's body with the backend. A miss replies at once with an error naming the
  // operation.
  if (const auto* o = buscar_operacion(kOperaciones, operacion)) {
    o->cuerpo(*backend_, llamada);
    return;
  }
  llamada.respuesta.error("dialog." + std::string(operacion) +
                          " is not an operation of this dialog service");
}

std::function<void()> ServicioDeDialogos::mostrar(TipoDeDialogo tipo, PedidoDeDialogo pedido,
                                                  AlElegir fin) {
  // Returns the backend's close function unchanged, which lets a caller end an open dialog early.
  return backend_->mostrar(tipo, std::move(pedido), std::move(fin));
}

}  // namespace marco
