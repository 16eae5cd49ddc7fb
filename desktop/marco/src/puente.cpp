#include "puente.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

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

std::string argumento_invalido(std::string_view orden, std::string_view clave,
                               std::string_view motivo) {
  return "invalid args `" + std::string(clave) + "` for command `" + std::string(orden) +
         "`: " + std::string(motivo);
}

const json* miembro(const Llamada& llamada, const char* clave) {
  const auto* j = std::get_if<json>(&llamada.argumentos);
  if (!j || !j->is_object()) return nullptr;
  auto it = j->find(clave);
  return it == j->end() ? nullptr : &*it;
}

// A required text argument; answers the call with the error when it is missing or not text.
std::optional<std::string> texto(Llamada& llamada, const char* clave) {
  const json* v = miembro(llamada, clave);
  if (!v) {
    llamada.respuesta.error(argumento_invalido(
        llamada.orden, clave, "command " + llamada.orden + " missing required key " + clave));
    return std::nullopt;
  }
  if (!v->is_string()) {
    llamada.respuesta.error(argumento_invalido(llamada.orden, clave, "expected a string"));
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::string> evento(Llamada& llamada) {
  auto e = texto(llamada, "event");
  if (e && !nombre_de_evento_valido(*e)) {
    llamada.respuesta.error(argumento_invalido(
        llamada.orden, "event",
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    return std::nullopt;
  }
  return e;
}

std::optional<std::int64_t> entero(Llamada& llamada, const char* clave) {
  const json* v = miembro(llamada, clave);
  if (!v) {
    llamada.respuesta.error(argumento_invalido(
        llamada.orden, clave, "command " + llamada.orden + " missing required key " + clave));
    return std::nullopt;
  }
  if (!v->is_number_integer()) {
    llamada.respuesta.error(argumento_invalido(llamada.orden, clave, "expected an integer"));
    return std::nullopt;
  }
  return v->get<std::int64_t>();
}

std::string carga_de_evento(const Llamada& llamada) {
  const json* p = miembro(llamada, "payload");
  return p ? p->dump(-1, ' ', false, json::error_handler_t::replace) : std::string("null");
}

}  // namespace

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
  if (!texto.empty() && texto.back() == '=')
    relleno = texto.size() >= 2 && texto[texto.size() - 2] == '=' ? 2 : 1;
  bytes.resize(escritos - relleno);
  return bytes;
}

Puente::Puente(std::string llave_hex, const Contexto& contexto, Aplicacion& app,
               VentanasDelPuente& ventanas, std::vector<ServicioNativo*> servicios,
               ManejadorDeLlamadas manejador, AdmisionDeOperacion admitir)
    : llave_hex_(std::move(llave_hex)),
      contexto_(contexto),
      app_(app),
      ventanas_(ventanas),
      manejador_(std::move(manejador)),
      admitir_(std::move(admitir)) {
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
    if ((!contenido_propio || contexto_.permisos.verificar_ordenes_de_la_app) &&
        !admitir_(contexto_.permisos, orden, llamante)) {
      llamada.respuesta.error(texto_operacion_no_permitida(orden));
      return;
    }
    if (!manejador_ || !manejador_(std::move(llamada))) {
      llamada.respuesta.error(texto_orden_desconocida(llamada.orden));
    }
    return;
  }

  if (!admitir_(contexto_.permisos, orden, llamante)) {
    llamada.respuesta.error(texto_operacion_no_permitida(orden));
    return;
  }
  // The framework's operations take small arguments: read here, once, for all of them.
  leer_argumentos(llamada.argumentos);
  if (const auto* ilegibles = std::get_if<ArgumentosIlegibles>(&llamada.argumentos)) {
    llamada.respuesta.error("invalid args for command `" + llamada.orden +
                            "`: " + ilegibles->motivo);
    return;
  }
  const std::string_view resto = orden.substr(kPrefijo.size());
  const auto barra = resto.find('|');
  if (barra == std::string_view::npos) {
    llamada.respuesta.error(texto_operacion_no_disponible(orden));
    return;
  }
  const std::string modulo(resto.substr(0, barra));
  const std::string op(resto.substr(barra + 1));
  if (modulo == "event" || modulo == "window" || modulo == "app" || modulo == "webview") {
    operacion_propia(modulo, op, std::move(llamada));
    return;
  }
  if (auto it = servicios_.find(modulo); it != servicios_.end()) {
    it->second->atender(op, std::move(llamada));
    return;
  }
  llamada.respuesta.error(texto_operacion_no_disponible(orden));
}

void Puente::operacion_propia(std::string_view modulo, std::string_view op, Llamada llamada) {
  if (modulo == "event") {
    eventos(op, std::move(llamada));
    return;
  }
  if (modulo == "window" && op == "title") {
    auto t = ventanas_.titulo(llamada.ventana);
    if (!t) {
      llamada.respuesta.error("window not found");
      return;
    }
    llamada.respuesta.ok(json(*t));
    return;
  }
  if (modulo == "app") {
    if (op == "version") return llamada.respuesta.ok(json(contexto_.configuracion.version));
    if (op == "name")
      return llamada.respuesta.ok(json(contexto_.configuracion.nombre_del_producto));
    if (op == "identifier")
      return llamada.respuesta.ok(json(contexto_.configuracion.identificador));
    if (op == "framework_version") return llamada.respuesta.ok(json(ventanas_.version_del_motor()));
  }
  if (modulo == "webview" && op == "internal_toggle_devtools") {
    if (!ventanas_.alternar_herramientas(llamada.ventana)) {
      llamada.respuesta.error("the web inspector is not available in this build");
      return;
    }
    llamada.respuesta.ok_json("null");
    return;
  }
  llamada.respuesta.error(texto_operacion_no_disponible(llamada.orden));
}

void Puente::eventos(std::string_view op, Llamada llamada) {
  if (op == "listen") {
    auto e = evento(llamada);
    if (!e) return;
    auto id = entero(llamada, "handler");
    if (!id) return;
    {
      std::lock_guard b(mutex_);
      oyentes_[{llamada.ventana, *e}].insert(*id);
    }
    llamada.respuesta.ok(json(*id));
    return;
  }
  if (op == "unlisten") {
    auto e = evento(llamada);
    if (!e) return;
    auto id = entero(llamada, "eventId");
    if (!id) return;
    {
      std::lock_guard b(mutex_);
      auto it = oyentes_.find(std::pair{llamada.ventana, *e});
      if (it != oyentes_.end()) {
        it->second.erase(*id);
        if (it->second.empty()) oyentes_.erase(it);
      }
    }
    llamada.respuesta.ok_json("null");
    return;
  }
  if (op == "emit") {
    auto e = evento(llamada);
    if (!e) return;
    app_.emitir(*e, carga_de_evento(llamada));
    llamada.respuesta.ok_json("null");
    return;
  }
  if (op == "emit_to") {
    // The target is a window label, or {label} / {kind, label}.
    const json* destino = miembro(llamada, "target");
    std::string etiqueta;
    if (destino && destino->is_string()) {
      etiqueta = destino->get<std::string>();
    } else if (destino && destino->is_object() && destino->contains("label") &&
               (*destino)["label"].is_string()) {
      etiqueta = (*destino)["label"].get<std::string>();
    } else {
      llamada.respuesta.error(
          argumento_invalido(llamada.orden, "target", "expected a window label"));
      return;
    }
    auto e = evento(llamada);
    if (!e) return;
    if (escucha(etiqueta, *e)) ventanas_.enviar_evento(etiqueta, *e, carga_de_evento(llamada));
    llamada.respuesta.ok_json("null");
    return;
  }
  llamada.respuesta.error(texto_operacion_no_disponible(llamada.orden));
}

bool Puente::escucha(std::string_view ventana, std::string_view evento) const {
  std::lock_guard b(mutex_);
  auto it = oyentes_.find(std::pair{std::string(ventana), std::string(evento)});
  return it != oyentes_.end() && !it->second.empty();
}

void Puente::olvidar_oyentes(std::string_view ventana) {
  std::lock_guard b(mutex_);
  for (auto it = oyentes_.begin(); it != oyentes_.end();) {
    if (it->first.first == ventana) {
      it = oyentes_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace marco
