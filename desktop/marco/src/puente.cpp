/*
 * Routes each page call only after a constant-time check of the run's key. Commands without the
 * "plugin:" prefix go to the application's handler. They are checked against the permission set
 * only when they come from other content or when the set demands it. Prefixed calls are always
 * checked, have their arguments read once, and are split into module and operation at the first
 * "|". They then run from the built-in table, or from a native service named after the module, or
 * are answered as not available. The listener map, filled by listen and unlisten, is shared with
 * escucha and olvidar_oyentes under mutex_.
 */
#include "puente.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "marco/argumentos.hpp"

namespace marco {

namespace {

using nlohmann::json;

// Compares without stopping at the first difference, so the time taken says nothing about
// how much of a guessed key was right.
bool misma_llave(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

// Event names: letters, digits and "-", "/", ":", "_".
bool nombre_de_evento_valido(std::string_view n) {
  if (n.empty()) return false;
  for (char c : n) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The arguments of the event operations.
struct NombreDeEvento {
  std::string nombre;
};
struct IdDeOyente {
  std::int64_t id;
};
// A window label, or {label} / {kind, label}.
struct DestinoDeEvento {
  std::string etiqueta;
};

// Gives the payload of emit and emit_to as compact JSON text. Invalid UTF-8 is replaced instead of
// throwing, and a missing payload or non-object arguments give "null".
std::string carga_de_evento(const Llamada& llamada) {
  const auto* j = std::get_if<json>(&llamada.argumentos);
  if (!j || !j->is_object()) return "null";
  auto p = j->find("payload");
  return p != j->end() ? p->dump(-1, ' ', false, json::error_handler_t::replace)
                       : std::string("null");
}

}  // namespace

template <>
struct Decodificador<NombreDeEvento> {
  static zavel::Resultado<NombreDeEvento> decodificar(const json& v, std::string_view) {
    if (!v.is_string()) return zavel::fallo(std::string("expected a string"));
    if (!nombre_de_evento_valido(v.get_ref<const std::string&>())) {
      return zavel::fallo(std::string(
          "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    }
    return NombreDeEvento{v.get<std::string>()};
  }
};

template <>
struct Decodificador<IdDeOyente> {
  static zavel::Resultado<IdDeOyente> decodificar(const json& v, std::string_view) {
    if (!v.is_number_integer()) return zavel::fallo(std::string("expected an integer"));
    return IdDeOyente{v.get<std::int64_t>()};
  }
};

template <>
struct Decodificador<DestinoDeEvento> {
  // Accepts a bare string or an object with a string "label"; any other field, such as kind, is
  // ignored.
  static zavel::Resultado<DestinoDeEvento> decodificar(const json& v, std::string_view) {
    if (v.is_string()) return DestinoDeEvento{v.get<std::string>()};
    if (v.is_object() && v.contains("label") && v["label"].is_string())
      return DestinoDeEvento{v["label"].get<std::string>()};
    return zavel::fallo(std::string("expected a window label"));
  }
};

// The framework's own operations, by "<module>|<operation>".
struct Puente::Operaciones {
  using Cuerpo = void (*)(Puente& p, Llamada& llamada);

  // The value of a decoded argument; the call is answered with the error otherwise.
  template <class T>
  static std::optional<T> leer(Llamada& llamada, std::string_view clave) {
    auto r = argumento<T>(llamada, clave, kPorClaveDelMarco);
    if (!r) {
      llamada.respuesta.error(r.error());
      return std::nullopt;
    }
    return std::move(r).valor();
  }

  static void responder_texto(Llamada& llamada, const std::string& texto) {
    llamada.respuesta.ok(json(texto));
  }

  // The event and the listener's id of listen / unlisten.
  static std::optional<std::pair<std::string, std::int64_t>> oyente(Llamada& llamada,
                                                                    std::string_view clave_id) {
    auto e = leer<NombreDeEvento>(llamada, "event");
    if (!e) return std::nullopt;
    auto id = leer<IdDeOyente>(llamada, clave_id);
    if (!id) return std::nullopt;
    return std::pair{std::move(e->nombre), id->id};
  }

  // The key pairs the calling window with the event name, so a listener only hears events aimed at
  // its own window. The set drops a repeated id, and the id is echoed back as the answer.
  static void escuchar(Puente& p, Llamada& llamada) {
    auto o = oyente(llamada, "handler");
    if (!o) return;
    {
      std::lock_guard b(p.mutex_);
      p.oyentes_[{llamada.ventana, o->first}].insert(o->second);
    }
    llamada.respuesta.ok(json(o->second));
  }

  // A window and event left with no ids loses its map entry. An unknown id still gets a null
  // answer.
  static void dejar_de_escuchar(Puente& p, Llamada& llamada) {
    auto o = oyente(llamada, "eventId");
    if (!o) return;
    {
      std::lock_guard b(p.mutex_);
      auto it = p.oyentes_.find(std::pair{llamada.ventana, o->first});
      if (it != p.oyentes_.end()) {
        it->second.erase(o->second);
        if (it->second.empty()) p.oyentes_.erase(it);
      }
    }
    llamada.respuesta.ok_json("null");
  }

  static void emitir(Puente& p, Llamada& llamada) {
    auto e = leer<NombreDeEvento>(llamada, "event");
    if (!e) return;
    // Goes to the application's emitir rather than to one window, with the payload as text.
    p.app_.emitir(e->nombre, carga_de_evento(llamada));
    llamada.respuesta.ok_json("null");
  }

  static void emitir_a(Puente& p, Llamada& llamada) {
    // The target is required. A missing target is answered as invalid with the framework's
    // message, and a malformed one with the decoding error.
    auto destino = opcional<DestinoDeEvento>(llamada, "target", kPorClaveDelMarco);
    if (!destino || !*destino) {
      llamada.respuesta.error(
          destino ? kPorClaveDelMarco.invalido(llamada.orden, "target", "expected a window label")
                  : destino.error());
      return;
    }
    auto e = leer<NombreDeEvento>(llamada, "event");
    if (!e) return;
    const std::string& etiqueta = (*destino)->etiqueta;
    // Sent only when that window's page listens to the event. The caller gets null either way, so
    // it cannot tell whether anything was delivered.
    if (p.escucha(etiqueta, e->nombre))
      p.ventanas_.enviar_evento(etiqueta, e->nombre, carga_de_evento(llamada));
    llamada.respuesta.ok_json("null");
  }

  static void titulo(Puente& p, Llamada& llamada) {
    // Returns the title of the calling window, not of a window named in the arguments.
    auto t = p.ventanas_.titulo(llamada.ventana);
    if (!t) {
      llamada.respuesta.error("window not found");
      return;
    }
    responder_texto(llamada, *t);
  }

  static void version(Puente& p, Llamada& l) {
    responder_texto(l, p.descripcion_.configuracion.version);
  }
  static void nombre(Puente& p, Llamada& l) {
    responder_texto(l, p.descripcion_.configuracion.nombre_del_producto);
  }
  static void identificador(Puente& p, Llamada& l) {
    responder_texto(l, p.descripcion_.configuracion.identificador);
  }
  static void version_del_marco(Puente& p, Llamada& l) {
    responder_texto(l, p.ventanas_.version_del_motor());
  }

  static void herramientas(Puente& p, Llamada& llamada) {
    if (!p.ventanas_.alternar_herramientas(llamada.ventana)) {
      llamada.respuesta.error("the web inspector is not available in this build");
      return;
    }
    llamada.respuesta.ok_json("null");
  }

  // Looked up by the part after "plugin:", so "plugin:event|listen" runs escuchar. The
  // static_assert stops two entries from sharing a name.
  static constexpr TablaDeOperaciones<Cuerpo, 10> kTabla{{
      {"event|listen", escuchar},
      {"event|unlisten", dejar_de_escuchar},
      {"event|emit", emitir},
      {"event|emit_to", emitir_a},
      {"window|title", titulo},
      {"app|version", version},
      {"app|name", nombre},
      {"app|identifier", identificador},
      {"app|framework_version", version_del_marco},
      {"webview|internal_toggle_devtools", herramientas},
  }};
  static_assert(nombres_unicos(kTabla), "two framework operations share a name");
};

// The length must be a multiple of 4. The buffer holds 3 bytes per group of 4 characters and is
// trimmed afterwards, and empty text gives an empty vector.
std::optional<std::vector<std::uint8_t>> bytes_de_base64(std::string_view texto) {
  if (texto.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(texto.size() / 4 * 3);
  // EVP_DecodeBlock takes an int: long inputs go in pieces of a multiple of 4.
  constexpr std::size_t kTrozo = std::size_t{1} << 28;
  std::size_t escritos = 0;
  for (std::size_t i = 0; i < texto.size(); i += kTrozo) {
    const std::size_t n = std::min(kTrozo, texto.size() - i);
    int r = EVP_DecodeBlock(bytes.data() + escritos,
                            reinterpret_cast<const unsigned char*>(texto.data() + i),
                            static_cast<int>(n));
    if (r < 0) return std::nullopt;
    escritos += static_cast<std::size_t>(r);
  }
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t relleno = 0;
  // The trailing "=" count is the padding. "TWE=" decodes to 3 bytes, minus 1 for its single "=",
  // leaving 2.
  if (!texto.empty() && texto.back() == '=')
    relleno = texto.size() >= 2 && texto[texto.size() - 2] == '=' ? 2 : 1;
  bytes.resize(escritos - relleno);
  return bytes;
}

Puente::Puente(std::string llave_hex, const DescripcionDeAplicacion& descripcion, Aplicacion& app,
               VentanasDelPuente& ventanas, std::vector<ServicioNativo*> servicios,
               ManejadorDeLlamadas manejador, AdmisionDeOperacion admitir)
    : llave_hex_(std::move(llave_hex)),
      descripcion_(descripcion),
      app_(app),
      ventanas_(ventanas),
      manejador_(std::move(manejador)),
      admitir_(std::move(admitir)) {
  // Services are indexed by their own name. A later service whose name is already present is not
  // stored, because emplace keeps the first one.
  for (auto* s : servicios) servicios_.emplace(std::string(s->nombre()), s);
}

std::string Puente::texto_llave_invalida(std::string_view orden) {
  return "call to " + std::string(orden) + " refused: it does not carry this run's invoke key";
}

std::string Puente::texto_operacion_no_disponible(std::string_view orden) {
  return "operation " + std::string(orden) + " is not available in this framework";
}

void Puente::atender(MensajeDePagina mensaje, Respuesta respuesta, std::string_view ventana,
                     bool contenido_propio) {
  // A missing key is refused just like a wrong one, before permissions or the handler are
  // consulted.
  if (!mensaje.llave || !misma_llave(*mensaje.llave, llave_hex_)) {
    respuesta.error(texto_llave_invalida(mensaje.orden));
    return;
  }
  Llamante llamante{ventana, ventana, contenido_propio};
  Llamada llamada{std::move(mensaje.orden), std::move(mensaje.argumentos), std::move(respuesta),
                  &app_, std::string(ventana)};
  const std::string_view orden = llamada.orden;

  constexpr std::string_view kPrefijo = "plugin:";
  if (!orden.starts_with(kPrefijo)) {
    // The application's own commands are looked up only when they come from other content,
    // or when the set asks for it.
    if ((!contenido_propio || descripcion_.permisos.verificar_ordenes_de_la_app) &&
        !admitir_(descripcion_.permisos, orden, llamante)) {
      llamada.respuesta.error(texto_operacion_no_permitida(orden));
      return;
    }
    // A missing handler, or one that returns false, leaves the call answered as an unknown
    // command.
    if (!manejador_ || !manejador_(std::move(llamada))) {
      llamada.respuesta.error(texto_orden_desconocida(llamada.orden));
    }
    return;
  }

  // Prefixed operations are checked whatever content the window shows.
  if (!admitir_(descripcion_.permisos, orden, llamante)) {
    llamada.respuesta.error(texto_operacion_no_permitida(orden));
    return;
  }
  // The framework's operations take small arguments: read here, once, for all of them.
  leer_argumentos(llamada.argumentos);
  // Unreadable arguments end the call here with their reason, before any operation sees them.
  if (const auto* ilegibles = std::get_if<ArgumentosIlegibles>(&llamada.argumentos)) {
    llamada.respuesta.error(texto_de_argumentos_ilegibles(llamada.orden, ilegibles->motivo));
    return;
  }
  const std::string_view resto = orden.substr(kPrefijo.size());
  const auto barra = resto.find('|');
  // A prefixed name with no "|", such as "plugin:event", names no operation.
  if (barra == std::string_view::npos) {
    llamada.respuesta.error(texto_operacion_no_disponible(orden));
    return;
  }
  const std::string modulo(resto.substr(0, barra));
  if (const auto* propia = buscar_operacion(Operaciones::kTabla, resto)) {
    propia->cuerpo(*this, llamada);
    return;
  }
  // The rest of the framework's own modules are not implemented here.
  if (modulo != "event" && modulo != "window" && modulo != "app" && modulo != "webview") {
    // For example, "plugin:dialog|open" goes to the service named "dialog" as operation "open",
    // and the call is moved into it. A service registered under one of the four built-in module
    // names is never reached.
    if (auto it = servicios_.find(modulo); it != servicios_.end()) {
      const std::string op(resto.substr(barra + 1));
      it->second->atender(op, std::move(llamada));
      return;
    }
  }
  // Also reached for a built-in module's unlisted operation, such as "plugin:window|close".
  llamada.respuesta.error(texto_operacion_no_disponible(orden));
}

bool Puente::escucha(std::string_view ventana, std::string_view evento) const {
  std::lock_guard b(mutex_);
  auto it = oyentes_.find(std::pair{std::string(ventana), std::string(evento)});
  // An entry with an empty set counts as not listening.
  return it != oyentes_.end() && !it->second.empty();
}

void Puente::olvidar_oyentes(std::string_view ventana) {
  std::lock_guard b(mutex_);
  // Erasing through the returned iterator keeps the walk valid while every event of the window is
  // dropped.
  for (auto it = oyentes_.begin(); it != oyentes_.end();) {
    if (it->first.first == ventana) {
      it = oyentes_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace marco
