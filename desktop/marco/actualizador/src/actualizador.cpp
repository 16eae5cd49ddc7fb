/*
 * Implements the self-update steps: turning a JSON manifest into an offer, asking the configured
 * endpoints for one, matching a signed package name against a version, and the download, verify
 * and install chain. A caller runs buscar_actualizacion, then descargar_paquete (which runs
 * comprobar_antes_de_descargar before fetching anything), then instalar_paquete. The verified file
 * passes from the last two steps to each other inside a PaqueteVerificado. Failures come back as
 * Resultado errors holding Spanish sentences.
 */
#include "marco/actualizacion/actualizador.hpp"

#include <nlohmann/json.hpp>

#include "marco/actualizacion/minisign.hpp"
#include "marco/version_semantica.hpp"
#include "plataforma/reemplazo_atomico.hpp"

namespace marco::actualizacion {

namespace {

// Every manifest error shares this prefix and ends with a period after the reason.
zavel::Error manifiesto_ilegible(std::string_view motivo) {
  return zavel::fallo("El manifiesto de actualización no se pudo leer: " + std::string(motivo) +
                      ".");
}

}  // namespace

// The #error makes other platforms fail to build instead of reporting an unknown platform at run
// time.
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
  // Parsing with exceptions off turns malformed text into a discarded value, which is tested next.
  auto doc = nlohmann::json::parse(texto, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return manifiesto_ilegible("no es un objeto JSON");
  // Returns a pointer into doc, or null when the key is missing or not a string, so a number where
  // text is expected reads as missing.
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
  // A manifest with no entry for this platform is a success with no offer; only a malformed entry
  // is an error.
  if (entrada == plataformas->end()) return std::optional<Oferta>();
  if (!entrada->is_object())
    return manifiesto_ilegible("la entrada de la plataforma no es un objeto");
  const std::string* url = texto_de(*entrada, "url");
  const std::string* firma = texto_de(*entrada, "firma");
  if (!url || !firma) return manifiesto_ilegible("faltan «url» o «firma»");
  Oferta o;
  o.version = std::move(v).valor();
  o.version_texto = *version;
  // notas and fecha are optional and stay empty when absent.
  if (auto* n = texto_de(doc, "notas")) o.notas = *n;
  if (auto* f = texto_de(doc, "fecha")) o.fecha = *f;
  o.url = *url;
  o.firma = *firma;
  return std::optional<Oferta>(std::move(o));
}

zavel::Resultado<std::optional<Oferta>> buscar_actualizacion(
    const AjustesDelActualizador& ajustes) {
  // Checked first because with no endpoints the loop would end with ultimo empty and dereference
  // it.
  if (ajustes.endpoints.empty()) return zavel::fallo("No hay ninguna dirección de actualización.");
  std::optional<zavel::Error> ultimo;
  // A fetch failure moves on to the next endpoint and keeps its error. The first endpoint that
  // answers decides, even with an unreadable manifest. If all fetches fail, the last error is
  // returned.
  for (const auto& endpoint : ajustes.endpoints) {
    auto texto = obtener_https(endpoint, kMaximoDelManifiesto, {}, ajustes.archivo_ca);
    if (!texto) {
      ultimo = std::move(texto).como_error();
      continue;
    }
    auto oferta = leer_manifiesto(*texto, ajustes.plataforma);
    if (!oferta) return oferta;
    // An offer equal to or older than the running version counts as no update.
    if (!*oferta || comparar_versiones((*oferta)->version, ajustes.version_actual) <= 0) {
      return std::optional<Oferta>();
    }
    return oferta;
  }
  return std::move(*ultimo);
}

bool nombre_lleva_la_version(std::string_view nombre, std::string_view version,
                             std::string_view plataforma) {
  if (version.empty()) return false;
  auto es_digito = [](char c) { return c >= '0' && c <= '9'; };
  // Every occurrence is tried, advancing one byte so that overlapping matches are not skipped.
  for (auto pos = nombre.find(version); pos != std::string_view::npos;
       pos = nombre.find(version, pos + 1)) {
    // The match must start the name or follow - or _, so 1.0.19 is not found inside 11.0.19.
    if (pos > 0 && nombre[pos - 1] != '-' && nombre[pos - 1] != '_') continue;
    auto resto = nombre.substr(pos + version.size());
    if (resto.empty() || resto[0] == '_') return true;
    // A dot followed by a non-digit is an extension. In "zavel-1.0.19-linux-x86_64", 1.0.1 is
    // followed by "9", so no test accepts it.
    if (resto[0] == '.' && resto.size() > 1 && !es_digito(resto[1])) return true;
    // After "-" only the exact platform counts, and it must end the name or be followed by . or _.
    // In "-rc.1-linux-x86_64" the text after "-" is "rc.1…", which is not the platform, so that
    // name fails.
    if (resto[0] == '-' && !plataforma.empty() &&
        resto.substr(1, plataforma.size()) == plataforma) {
      auto tras = resto.substr(1 + plataforma.size());
      if (tras.empty() || tras[0] == '.' || tras[0] == '_') return true;
    }
  }
  return false;
}

zavel::Resultado<FirmaMinisign> comprobar_antes_de_descargar(const AjustesDelActualizador& ajustes,
                                                             const Oferta& oferta) {
  if (ajustes.programa.empty()) {
    return zavel::fallo("No se encontró el archivo del programa; no se instaló nada.");
  }
  const auto barra = ajustes.programa.rfind('/');
  // Folder shown in the messages: "/zavel" gives "/", and "zavel" gives ".".
  const std::string carpeta =
      barra == std::string::npos ? "." : ajustes.programa.substr(0, barra == 0 ? 1 : barra);
  switch (plataforma::reemplazo_del_programa(ajustes.programa)) {
    case plataforma::ReemplazoDelPrograma::del_sistema:
      return zavel::fallo("El programa está instalado en una carpeta del sistema (" + carpeta +
                          "); sus actualizaciones llegan por el gestor de paquetes.");
    case plataforma::ReemplazoDelPrograma::sin_escritura:
      return zavel::fallo("El programa está en una carpeta en la que no se puede escribir (" +
                          carpeta + "); sus actualizaciones llegan por el gestor de paquetes.");
    case plataforma::ReemplazoDelPrograma::posible:
      break;
  }
  // This checks the key ids and the trusted comment's signature. The signature over the package
  // bytes is checked only after the download.
  auto firma = leer_firma_minisign(oferta.firma, ajustes.clave_publica);
  if (!firma) return firma;
  auto nombre = archivo_firmado(firma->comentario_confiable);
  if (!nombre) return firma_invalida("su comentario firmado no nombra el paquete");
  // The manifest's version is unsigned, but the name in the signed comment is signed, so this
  // binds the offered version to what the key's owner signed.
  if (!nombre_lleva_la_version(*nombre, oferta.version_texto, ajustes.plataforma)) {
    return firma_invalida("firma el paquete «" + *nombre + "», no la versión " +
                          oferta.version_texto + " que se ofrece");
  }
  return firma;
}

zavel::Resultado<PaqueteVerificado> descargar_paquete(const AjustesDelActualizador& ajustes,
                                                      const Oferta& oferta,
                                                      const AvanceDeDescarga& avance) {
  auto firma = comprobar_antes_de_descargar(ajustes, oferta);
  if (!firma) return std::move(firma).como_error();
  auto archivo = plataforma::ReemplazoAtomico::empezar(ajustes.programa);
  if (!archivo) {
    return zavel::fallo("no se pudo crear la descarga junto al programa: " + archivo.error());
  }
  // The sink captures archivo by reference; archivo lives until the end of this function, past
  // recibir_https.
  SumideroDeDescarga escribir = [&archivo](std::string_view pieza) -> zavel::Resultado<void> {
    auto r = archivo->escribir(pieza);
    if (!r) return zavel::fallo("no se pudo guardar la descarga: " + r.error());
    return {};
  };
  auto recibido =
      recibir_https(oferta.url, kMaximoDelPaquete, escribir, avance, ajustes.archivo_ca);
  if (!recibido) return std::move(recibido).como_error();

  // Verify what the file holds, not what went past: that is what gets renamed into place.
  VerificadorMinisign verificador(std::move(firma).valor());
  // One 1 MiB buffer is reused for every read, starting at offset 0.
  std::string bloque(1 << 20, '\0');
  for (std::uint64_t desde = 0;;) {
    auto n = archivo->leer(desde, bloque.data(), bloque.size());
    if (!n) return zavel::fallo("no se pudo leer la descarga: " + n.error());
    // A read of zero bytes marks the end of the file.
    if (*n == 0) break;
    verificador.agregar(std::string_view(bloque.data(), *n));
    desde += *n;
  }
  auto verificada = verificador.terminar();
  if (!verificada) return std::move(verificada).como_error();
  // The file leaves this function only after its signature verified.
  return PaqueteVerificado{std::move(archivo).valor()};
}

zavel::Resultado<void> instalar_paquete(PaqueteVerificado paquete) {
  // Taking paquete by value consumes it, so one verified package can be placed only once.
  auto r = std::move(paquete.archivo).colocar();
  if (!r) return zavel::fallo("no se pudo instalar la actualización: " + r.error());
  return {};
}

}  // namespace marco::actualizacion
