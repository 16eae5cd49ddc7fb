// Verification of minisign signatures (Ed25519, plain or over a BLAKE2b-512 prehash).
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace marco::actualizacion {

// A legacy (not prehashed) signature covers the whole message, so the message is held in memory
// to verify it; packages larger than this must be signed prehashed (minisign's default).
inline constexpr std::uint64_t kMaximoSinResumen = 64ull << 20;

// Base64 (standard alphabet, padded) to bytes; an error for anything else.
zavel::Resultado<std::string> desde_base64(std::string_view texto);

// A signature file read against a public key: the key ids agree and the trusted comment's own
// signature verified, so `comentario_confiable` is what the key's owner signed. What is left is
// to verify the signature over the data.
struct FirmaMinisign {
  bool prehash = true;
  std::array<unsigned char, crypto_sign_BYTES> firma{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> clave{};
  std::string comentario_confiable;
};

// `firma_b64`: Base64 of the four-line signature file. `clave_publica_b64`: Base64 of the
// two-line public-key file (comment line, then the key). The error is a Spanish sentence saying
// why. Any thread.
zavel::Resultado<FirmaMinisign> leer_firma_minisign(std::string_view firma_b64,
                                                    std::string_view clave_publica_b64);

// The name in the `file:` field of a trusted comment (minisign -S writes
// "timestamp:{t}\tfile:{name}[\thashed]"), without any folder part; nullopt when there is none.
std::optional<std::string> archivo_firmado(std::string_view comentario_confiable);

// Verifies a signature over data fed in pieces. Prehashed signatures hash the pieces as they come
// (BLAKE2b-512, libsodium's streaming generichash); a legacy one keeps them, up to
// kMaximoSinResumen bytes. One thread at a time.
class VerificadorMinisign {
 public:
  explicit VerificadorMinisign(FirmaMinisign firma);
  void agregar(std::string_view datos);
  // The error is a Spanish sentence saying why.
  zavel::Resultado<void> terminar();

 private:
  FirmaMinisign firma_;
  crypto_generichash_state resumen_{};
  std::string mensaje_;
  bool excedido_ = false;
};

// All of the above over data held in memory. Any thread.
zavel::Resultado<void> verificar_minisign(std::string_view datos, std::string_view firma_b64,
                                          std::string_view clave_publica_b64);

// "La firma de la actualización no es válida ({motivo}); no se instaló nada."
zavel::Error firma_invalida(std::string_view motivo);

}  // namespace marco::actualizacion
