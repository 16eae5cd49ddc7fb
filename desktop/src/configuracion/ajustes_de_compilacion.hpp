// Settings of the build (CMake cache variables, passed as definitions by zavel::ajustes).
#pragma once

#include <string_view>

#if !defined(ZAVEL_SITIO) || !defined(ZAVEL_ORIGEN_BACKEND_IA) ||                                 \
    !defined(ZAVEL_ORIGEN_IDENTIDAD_ACCESO) || !defined(ZAVEL_ORIGEN_IDENTIDAD_TOKEN) ||          \
    !defined(ZAVEL_ORIGEN_ATESTACION_TOKEN) || !defined(ZAVEL_ORIGEN_ATESTACION_DESAFIO) ||       \
    !defined(ZAVEL_ORIGENES_SCRIPTS_ATESTACION) || !defined(ZAVEL_CLAVE_PUBLICA_ACTUALIZACION) || \
    !defined(ZAVEL_SERVIDOR_DE_DESARROLLO)
#error "link zavel::ajustes: the build settings are missing"
#endif

namespace zavel::configuracion::ajustes {

// Host of the product's web site (the update endpoint lives there).
inline constexpr std::string_view kSitio = ZAVEL_SITIO;
// Origins (scheme and host) of the hosted services the page reaches.
inline constexpr std::string_view kBackendIa = ZAVEL_ORIGEN_BACKEND_IA;
inline constexpr std::string_view kIdentidadAcceso = ZAVEL_ORIGEN_IDENTIDAD_ACCESO;
inline constexpr std::string_view kIdentidadToken = ZAVEL_ORIGEN_IDENTIDAD_TOKEN;
inline constexpr std::string_view kAtestacionToken = ZAVEL_ORIGEN_ATESTACION_TOKEN;
inline constexpr std::string_view kAtestacionDesafio = ZAVEL_ORIGEN_ATESTACION_DESAFIO;
// The challenge provider's two script origins, separated by one space.
inline constexpr std::string_view kScriptsAtestacion = ZAVEL_ORIGENES_SCRIPTS_ATESTACION;
// Base64 of the two-line minisign public-key file that updates are verified against.
inline constexpr std::string_view kClavePublicaActualizacion = ZAVEL_CLAVE_PUBLICA_ACTUALIZACION;
inline constexpr std::string_view kServidorDeDesarrollo = ZAVEL_SERVIDOR_DE_DESARROLLO;

}  // namespace zavel::configuracion::ajustes
