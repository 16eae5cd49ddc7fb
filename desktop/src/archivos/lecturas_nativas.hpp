// The blocking bodies that run the native data library on a granted file, opened for its check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "marco/aplicacion.hpp"
#include "marco/respuesta.hpp"
#include "nucleo/progreso.hpp"
#include "plataforma/archivo.hpp"
#include "zavel/resultado.hpp"

namespace zavel::archivos {

inline constexpr std::string_view kEventoDeProgreso = "zv://progreso";

// The fingerprint as JSON text, with no progress. Blocking: run it on the pool.
Resultado<std::string> firmar_archivo(plataforma::ArchivoDeLectura& archivo);

// `zv_abrir`'s reading: both passes, with progress sent to every window through `app`, the
// throttle read from `reloj`. The sample's columns go ahead through `respuesta` as soon as they
// are complete, when its channel can take them (the reply then holds null there); `respuesta`
// is only used for that, and may be null. Blocking: run it on the pool.
Resultado<std::string> abrir_delimitado(marco::Aplicacion& app,
                                        plataforma::ArchivoDeLectura& archivo,
                                        std::optional<std::uint64_t> muestra_max,
                                        const nucleo::Reloj& reloj,
                                        marco::Respuesta* respuesta = nullptr);

}  // namespace zavel::archivos
