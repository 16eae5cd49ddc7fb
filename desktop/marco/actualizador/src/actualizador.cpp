#include "marco/actualizacion/actualizador.hpp"

#include <nlohmann/json.hpp>

#include "marco/actualizacion/minisign.hpp"
#include "marco/version_semantica.hpp"
#include "plataforma/reemplazo_atomico.hpp"

namespace marco::actualizacion {

namespace {

zavel::Error manifiesto_ilegible(std::string_view motivo) {
  return zavel::fallo("El manifiesto de actualización no se pudo leer: " + std::string(motivo) +
                      ".");
}

}  // namespace

std::string plataforma_de_la_compilacion() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
#error "unsupported platform"
#endif
}

zavel::Resultado<std::optional<Oferta>> leer_manifiesto(std::string_view texto,
                                                        std::string_view plataforma) {
  auto doc = nlohmann::json::parse(texto, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return manifiesto_ilegible("no es un objeto JSON");
  auto texto_de = [&](const nlohmann::json& o, const char* clave) -> const std::string* {
    auto it = o.find(clave);
    return it != o.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* version = texto_de(doc, "version");
  if (!version) return manifiesto_ilegible("falta «version»");
  auto v = leer_version(*version);
  if (!v) return manifiesto_ilegible(v.error());
  auto plataformas = doc.find("plataformas");
  if (plataformas == doc.end() || !plataformas->is_object()) {
    return manifiesto_ilegible("falta «plataformas»");
  }
  auto entrada = plataformas->find(plataforma);
  if (entrada == plataformas->end()) return std::optional<Oferta>();
  if (!entrada->is_object())
    return manifiesto_ilegible("la entrada de la plataforma no es un objeto");
  const std::string* url = texto_de(*entrada, "url");
  const std::string* firma = texto_de(*entrada, "firma");
  if (!url || !firma) return manifiesto_ilegible("faltan «url» o «firma»");
  Oferta o;
  o.version = std::move(v).valor();
  o.version_texto = *version;
  if (auto* n = texto_de(doc, "notas")) o.notas = *n;
  if (auto* f = texto_de(doc, "fecha")) o.fecha = *f;
  o.url = *url;
  o.firma = *firma;
  return std::optional<Oferta>(std::move(o));
}

zavel::Resultado<std::optional<Oferta>> buscar_actualizacion(
    const AjustesDelActualizador& ajustes) {
  if (ajustes.endpoints.empty()) return zavel::fallo("No hay ninguna dirección de actualización.");
  std::optional<zavel::Error> ultimo;
  for (const auto& endpoint : ajustes.endpoints) {
    auto texto = obtener_https(endpoint, kMaximoDelManifiesto);
    if (!texto) {
      ultimo = std::move(texto).como_error();
      continue;
    }
    auto oferta = leer_manifiesto(*texto, ajustes.plataforma);
    if (!oferta) return oferta;
    if (!*oferta || comparar_versiones((*oferta)->version, ajustes.version_actual) <= 0) {
      return std::optional<Oferta>();
    }
    return oferta;
  }
  return std::move(*ultimo);
}

zavel::Resultado<std::string> descargar_paquete(const Oferta& oferta,
                                                const AvanceDeDescarga& avance) {
  return obtener_https(oferta.url, kMaximoDelPaquete, avance);
}

zavel::Resultado<void> instalar_paquete(const AjustesDelActualizador& ajustes, const Oferta& oferta,
                                        std::string_view paquete) {
  auto firma = verificar_minisign(paquete, oferta.firma, ajustes.clave_publica);
  if (!firma) return firma;
  auto r = plataforma::reemplazar_atomicamente(ajustes.programa, paquete);
  if (!r) return zavel::fallo("no se pudo instalar la actualización: " + r.error());
  return {};
}

}  // namespace marco::actualizacion
