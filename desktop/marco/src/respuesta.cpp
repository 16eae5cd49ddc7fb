/*
 * Respuesta owns the channel of one call and gives it up on the first answer. After that, ok,
 * ok_json, error and error_json find no channel, so later answers do nothing. A Respuesta
 * destroyed or overwritten while still holding its channel rejects it with kSinRespuesta, so a
 * call left unanswered still gets a rejection. The base CanalDeRespuesta refuses every early
 * delivery unless a subclass overrides it.
 */
#include "marco/respuesta.hpp"

#include <nlohmann/json.hpp>

namespace marco {

namespace {
constexpr const char* kSinRespuesta = "la orden terminó sin responder";
}

bool CanalDeRespuesta::adelantar(const std::vector<std::string>&, std::string) { return false; }

bool CanalDeRespuesta::adelantar_en_trozos(const std::vector<std::string>& ruta,
                                           std::vector<std::string> trozos) {
  // Skips joining the pieces when the channel cannot deliver early anyway.
  if (!puede_adelantar()) return false;
  return adelantar(ruta, unir_trozos(std::move(trozos)));
}

bool CanalDeRespuesta::adelantar_base64(const std::vector<std::string>&,
                                        plataforma::MemoriaCompartida&) {
  return false;
}

Respuesta::Respuesta(std::unique_ptr<CanalDeRespuesta> canal) : canal_(std::move(canal)) {}

Respuesta& Respuesta::operator=(Respuesta&& otra) noexcept {
  if (this != &otra) {
    // The channel being replaced is rejected first, so its caller is not left waiting.
    if (canal_) canal_->rechazar(como_cadena_json(kSinRespuesta));
    canal_ = std::move(otra.canal_);
  }
  return *this;
}

Respuesta::~Respuesta() {
  if (canal_) canal_->rechazar(como_cadena_json(kSinRespuesta));
}

std::unique_ptr<CanalDeRespuesta> Respuesta::tomar() { return std::move(canal_); }

void Respuesta::ok_json(std::string json) {
  if (auto c = tomar()) c->resolver(std::move(json));
}

void Respuesta::ok(const nlohmann::json& valor) { ok_json(valor.dump()); }

bool Respuesta::adelantar(const std::vector<std::string>& ruta, std::string json) {
  // Returns false once the call has been answered, since the channel is gone by then.
  return canal_ && canal_->adelantar(ruta, std::move(json));
}

bool Respuesta::adelantar_en_trozos(const std::vector<std::string>& ruta,
                                    std::vector<std::string> trozos) {
  return canal_ && canal_->adelantar_en_trozos(ruta, std::move(trozos));
}

bool Respuesta::adelantar_base64(const std::vector<std::string>& ruta,
                                 plataforma::MemoriaCompartida& bytes) {
  return canal_ && canal_->adelantar_base64(ruta, bytes);
}

void Respuesta::retener(std::shared_ptr<void> algo) {
  if (canal_) canal_->retener(std::move(algo));
}

void Respuesta::error(std::string_view texto) { error_json(como_cadena_json(texto)); }

void Respuesta::error_json(std::string json) {
  if (auto c = tomar()) c->rechazar(std::move(json));
}

std::string como_cadena_json(std::string_view texto) {
  // Invalid UTF-8 becomes U+FFFD rather than an exception.
  return nlohmann::json(std::string(texto))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reserves the summed length once, then frees each piece's storage as soon as it has been
// appended.
std::string unir_trozos(std::vector<std::string> trozos) {
  std::size_t largo = 0;
  for (const auto& t : trozos) largo += t.size();
  std::string json;
  json.reserve(largo);
  for (auto& t : trozos) {
    json += t;
    std::string().swap(t);
  }
  return json;
}

}  // namespace marco
