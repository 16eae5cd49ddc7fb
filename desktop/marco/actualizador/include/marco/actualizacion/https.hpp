// HTTPS downloads for the self-update, with certificate verification always on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace marco::actualizacion {

// Bytes received so far, and the total when the server announced it.
using AvanceDeDescarga =
    std::function<void(std::uint64_t recibidos, std::optional<std::uint64_t> total)>;

// GETs an https:// address (redirects only to https://), verifying the peer's certificate and
// host name against the system's trust store, or against the CA file `archivo_ca` when one is
// named (tests: a CA of their own). Refuses more than `maximo` bytes, a status other than 2xx,
// and a body shorter than announced. Any thread; blocks.
zavel::Resultado<std::string> obtener_https(const std::string& url, std::uint64_t maximo,
                                            const AvanceDeDescarga& avance = {},
                                            const std::string& archivo_ca = {});

// Receives a piece of the body; an error stops the transfer and is the transfer's error.
using SumideroDeDescarga = std::function<zavel::Resultado<void>(std::string_view)>;

// The same, handing the body to `sumidero` piece by piece as it arrives instead of keeping it.
zavel::Resultado<void> recibir_https(const std::string& url, std::uint64_t maximo,
                                     const SumideroDeDescarga& sumidero,
                                     const AvanceDeDescarga& avance = {},
                                     const std::string& archivo_ca = {});

}  // namespace marco::actualizacion
