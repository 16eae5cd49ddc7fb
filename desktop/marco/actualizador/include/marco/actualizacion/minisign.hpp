// Verification of minisign signatures (Ed25519, plain or over a BLAKE2b-512 prehash).
#pragma once

#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace marco::actualizacion {

// Base64 (standard alphabet, padded) to bytes; an error for anything else.
zavel::Resultado<std::string> desde_base64(std::string_view texto);

// `clave_publica_b64`: Base64 of the two-line public-key file (comment line, then the key).
// `firma_b64`: Base64 of the four-line signature file. Succeeds only when the key ids
// agree, the signature over the data verifies, and the trusted comment verifies too.
// The error is a Spanish sentence saying why. Any thread.
zavel::Resultado<void> verificar_minisign(std::string_view datos, std::string_view firma_b64,
                                          std::string_view clave_publica_b64);

}  // namespace marco::actualizacion
