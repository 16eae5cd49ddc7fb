#include "marco/actualizacion/minisign.hpp"

#include <sodium.h>

#include <array>
#include <vector>

namespace marco::actualizacion {

namespace {

constexpr std::string_view kComentarioConfiable = "trusted comment: ";

std::vector<std::string_view> lineas(std::string_view texto) {
  std::vector<std::string_view> salida;
  while (!texto.empty()) {
    auto fin = texto.find('\n');
    auto linea = texto.substr(0, fin);
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    salida.push_back(linea);
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
  return salida;
}

zavel::Error firma_invalida(std::string_view motivo) {
  return zavel::fallo("La firma de la actualización no es válida (" + std::string(motivo) +
                      "); no se instaló nada.");
}

}  // namespace

zavel::Resultado<std::string> desde_base64(std::string_view texto) {
  if (sodium_init() < 0) return zavel::fallo("no se pudo iniciar libsodium");
  std::string salida(texto.size() / 4 * 3 + 3, '\0');
  size_t largo = 0;
  const char* fin = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(salida.data()), salida.size(),
                        texto.data(), texto.size(), nullptr, &largo, &fin,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fin != texto.data() + texto.size()) {
    return zavel::fallo("Base64 no válido");
  }
  salida.resize(largo);
  return salida;
}

zavel::Resultado<void> verificar_minisign(std::string_view datos, std::string_view firma_b64,
                                          std::string_view clave_publica_b64) {
  if (sodium_init() < 0) return zavel::fallo("no se pudo iniciar libsodium");

  auto archivo_clave = desde_base64(clave_publica_b64);
  if (!archivo_clave) return firma_invalida("la clave pública no es Base64");
  auto lineas_clave = lineas(*archivo_clave);
  if (lineas_clave.size() < 2) return firma_invalida("la clave pública está incompleta");
  auto clave = desde_base64(lineas_clave[1]);
  if (!clave || clave->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES ||
      clave->compare(0, 2, "Ed") != 0) {
    return firma_invalida("la clave pública no es una clave minisign");
  }
  const auto* id_clave = reinterpret_cast<const unsigned char*>(clave->data() + 2);
  const auto* pk = reinterpret_cast<const unsigned char*>(clave->data() + 10);

  auto archivo_firma = desde_base64(firma_b64);
  if (!archivo_firma) return firma_invalida("la firma no es Base64");
  auto lineas_firma = lineas(*archivo_firma);
  if (lineas_firma.size() < 4 ||
      lineas_firma[2].substr(0, kComentarioConfiable.size()) != kComentarioConfiable) {
    return firma_invalida("la firma está incompleta");
  }
  auto firma = desde_base64(lineas_firma[1]);
  if (!firma || firma->size() != 2 + 8 + crypto_sign_BYTES) {
    return firma_invalida("la firma no tiene la forma de minisign");
  }
  const bool prehash = firma->compare(0, 2, "ED") == 0;
  if (!prehash && firma->compare(0, 2, "Ed") != 0) {
    return firma_invalida("algoritmo de firma desconocido");
  }
  if (sodium_memcmp(firma->data() + 2, id_clave, 8) != 0) {
    return firma_invalida("la firma es de otra clave");
  }
  const auto* sig = reinterpret_cast<const unsigned char*>(firma->data() + 10);

  int ok;
  if (prehash) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> resumen;
    crypto_generichash(resumen.data(), resumen.size(),
                       reinterpret_cast<const unsigned char*>(datos.data()), datos.size(), nullptr,
                       0);
    ok = crypto_sign_verify_detached(sig, resumen.data(), resumen.size(), pk);
  } else {
    ok = crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(datos.data()),
                                     datos.size(), pk);
  }
  if (ok != 0) return firma_invalida("el paquete no corresponde a su firma");

  // The trusted comment is signed together with the signature itself.
  auto global = desde_base64(lineas_firma[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    return firma_invalida("falta la firma del comentario");
  }
  std::string firmado(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
  firmado += lineas_firma[2].substr(kComentarioConfiable.size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(firmado.data()),
                                  firmado.size(), pk) != 0) {
    return firma_invalida("el comentario firmado fue alterado");
  }
  return {};
}

}  // namespace marco::actualizacion
