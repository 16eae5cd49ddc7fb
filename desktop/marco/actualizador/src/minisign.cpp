/*
 * Parses and checks minisign public keys and signatures, and then verifies package bytes against
 * them. Both inputs arrive as Base64 of the whole key or signature file text. leer_firma_minisign
 * decodes both files, matches the key id and verifies the global signature over the trusted
 * comment, producing a FirmaMinisign. VerificadorMinisign then takes the data in pieces through
 * agregar and decides in terminar. "ED" signatures are checked against a generichash digest
 * computed incrementally, while legacy "Ed" signatures need the whole message buffered, up to
 * kMaximoSinResumen. archivo_firmado pulls the signed file name out of a trusted comment.
 */
#include "marco/actualizacion/minisign.hpp"

#include <vector>

namespace marco::actualizacion {

namespace {

constexpr std::string_view kComentarioConfiable = "trusted comment: ";

// Empty input gives no fields, and a trailing separator adds no empty last field: "a\nb\n" gives
// ["a","b"], while "a\n\nb" keeps the empty middle field.
std::vector<std::string_view> partes(std::string_view texto, char separador) {
  std::vector<std::string_view> salida;
  while (!texto.empty()) {
    auto fin = texto.find(separador);
    salida.push_back(texto.substr(0, fin));
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
  return salida;
}

// Removes one trailing carriage return from each line, so files with CRLF line endings parse like
// LF ones.
std::vector<std::string_view> lineas(std::string_view texto) {
  auto salida = partes(texto, '\n');
  for (auto& linea : salida) {
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
  }
  return salida;
}

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

zavel::Error firma_invalida(std::string_view motivo) {
  return zavel::fallo("La firma de la actualización no es válida (" + std::string(motivo) +
                      "); no se instaló nada.");
}

zavel::Resultado<std::string> desde_base64(std::string_view texto) {
  if (sodium_init() < 0) return zavel::fallo("no se pudo iniciar libsodium");
  // Every 4 Base64 characters decode to at most 3 bytes, and the +3 leaves room for a partial
  // group: 8 characters reserve 9 bytes. The buffer is then trimmed to the decoded length.
  std::string salida(texto.size() / 4 * 3 + 3, '\0');
  size_t largo = 0;
  const char* fin = nullptr;
  // With no ignore set, whitespace or any other stray character stops decoding early, and the
  // end-pointer comparison then rejects the input rather than accepting a valid prefix.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(salida.data()), salida.size(),
                        texto.data(), texto.size(), nullptr, &largo, &fin,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fin != texto.data() + texto.size()) {
    return zavel::fallo("Base64 no válido");
  }
  salida.resize(largo);
  return salida;
}

zavel::Resultado<FirmaMinisign> leer_firma_minisign(std::string_view firma_b64,
                                                    std::string_view clave_publica_b64) {
  if (sodium_init() < 0) return zavel::fallo("no se pudo iniciar libsodium");

  auto archivo_clave = desde_base64(clave_publica_b64);
  if (!archivo_clave) return firma_invalida("la clave pública no es Base64");
  auto lineas_clave = lineas(*archivo_clave);
  if (lineas_clave.size() < 2) return firma_invalida("la clave pública está incompleta");
  // The decoded key is a 2-byte algorithm tag "Ed", then an 8-byte key id, then the Ed25519 public
  // key.
  auto clave = desde_base64(lineas_clave[1]);
  if (!clave || clave->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES ||
      clave->compare(0, 2, "Ed") != 0) {
    return firma_invalida("la clave pública no es una clave minisign");
  }

  auto archivo_firma = desde_base64(firma_b64);
  if (!archivo_firma) return firma_invalida("la firma no es Base64");
  auto lineas_firma = lineas(*archivo_firma);
  // Signature file lines are: 0 untrusted comment, 1 signature, 2 trusted comment, 3 global
  // signature over the signature plus the comment.
  if (lineas_firma.size() < 4 ||
      lineas_firma[2].substr(0, kComentarioConfiable.size()) != kComentarioConfiable) {
    return firma_invalida("la firma está incompleta");
  }
  auto firma = desde_base64(lineas_firma[1]);
  if (!firma || firma->size() != 2 + 8 + crypto_sign_BYTES) {
    return firma_invalida("la firma no tiene la forma de minisign");
  }
  FirmaMinisign f;
  // "ED" marks a signature made over the digest of the data, and "Ed" marks one made over the data
  // itself.
  f.prehash = firma->compare(0, 2, "ED") == 0;
  if (!f.prehash && firma->compare(0, 2, "Ed") != 0) {
    return firma_invalida("algoritmo de firma desconocido");
  }
  // Compares the 8-byte key ids at offset 2 of both blobs. A match only names the key; the
  // signature checks decide validity.
  if (sodium_memcmp(firma->data() + 2, clave->data() + 2, 8) != 0) {
    return firma_invalida("la firma es de otra clave");
  }
  // Offset 10 skips the 2-byte tag and the 8-byte id in both blobs.
  firma->copy(reinterpret_cast<char*>(f.firma.data()), f.firma.size(), 10);
  clave->copy(reinterpret_cast<char*>(f.clave.data()), f.clave.size(), 10);
  f.comentario_confiable = lineas_firma[2].substr(kComentarioConfiable.size());

  // The trusted comment is signed together with the signature itself.
  auto global = desde_base64(lineas_firma[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    return firma_invalida("falta la firma del comentario");
  }
  std::string firmado(reinterpret_cast<const char*>(f.firma.data()), f.firma.size());
  firmado += f.comentario_confiable;
  // Verifies the global signature over the raw signature bytes followed by the comment text, so
  // editing the comment, or pairing it with another signature, fails here.
  if (crypto_sign_verify_detached(bytes(*global), bytes(firmado), firmado.size(), f.clave.data()) !=
      0) {
    return firma_invalida("el comentario firmado fue alterado");
  }
  return f;
}

// Only the first "file:" field counts, and any directory part is cut at the last '/':
// "file:dist/zavel-1.0.19-linux-x86_64" gives "zavel-1.0.19-linux-x86_64".
std::optional<std::string> archivo_firmado(std::string_view comentario) {
  // minisign separates the fields with tabs; a comment written by hand may use spaces.
  const char separador = comentario.find('\t') != std::string_view::npos ? '\t' : ' ';
  constexpr std::string_view kArchivo = "file:";
  for (auto campo : partes(comentario, separador)) {
    if (campo.substr(0, kArchivo.size()) != kArchivo) continue;
    campo.remove_prefix(kArchivo.size());
    if (auto barra = campo.rfind('/'); barra != std::string_view::npos) {
      campo.remove_prefix(barra + 1);
    }
    // A bare "file:" yields nullopt rather than an empty name.
    if (campo.empty()) return std::nullopt;
    return std::string(campo);
  }
  return std::nullopt;
}

VerificadorMinisign::VerificadorMinisign(FirmaMinisign firma) : firma_(std::move(firma)) {
  // Unkeyed hash state at the largest digest size, matching the digest the "ED" signature covers;
  // legacy signatures leave it unused.
  if (firma_.prehash) crypto_generichash_init(&resumen_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void VerificadorMinisign::agregar(std::string_view datos) {
  if (firma_.prehash) {
    crypto_generichash_update(&resumen_, bytes(datos), datos.size());
  } else if (!excedido_ && mensaje_.size() + datos.size() <= kMaximoSinResumen) {
    mensaje_.append(datos);
  } else {
    excedido_ = true;
    // Releases the memory already buffered, since terminar can only fail from here on.
    mensaje_.clear();
    mensaje_.shrink_to_fit();
  }
}

zavel::Resultado<void> VerificadorMinisign::terminar() {
  int ok;
  // The digest is finalised only in terminar, so agregar must not be called after it.
  if (firma_.prehash) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> resumen{};
    crypto_generichash_final(&resumen_, resumen.data(), resumen.size());
    ok = crypto_sign_verify_detached(firma_.firma.data(), resumen.data(), resumen.size(),
                                     firma_.clave.data());
  } else if (excedido_) {
    return firma_invalida("una firma sin resumen previo solo se admite en paquetes de hasta " +
                          std::to_string(kMaximoSinResumen >> 20) +
                          " MiB; fírmelo con minisign -S, que firma su resumen");
  } else {
    ok = crypto_sign_verify_detached(firma_.firma.data(), bytes(mensaje_), mensaje_.size(),
                                     firma_.clave.data());
  }
  if (ok != 0) return firma_invalida("el paquete no corresponde a su firma");
  return {};
}

// One-shot form for data already held in memory: parse, feed it all in a single piece, decide.
zavel::Resultado<void> verificar_minisign(std::string_view datos, std::string_view firma_b64,
                                          std::string_view clave_publica_b64) {
  auto firma = leer_firma_minisign(firma_b64, clave_publica_b64);
  if (!firma) return std::move(firma).como_error();
  VerificadorMinisign verificador(std::move(firma).valor());
  verificador.agregar(datos);
  return verificador.terminar();
}

}  // namespace marco::actualizacion
