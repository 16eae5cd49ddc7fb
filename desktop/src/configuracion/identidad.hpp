// The application's identity, as the configuration and the package information carry it.
#pragma once

#include <string_view>

namespace zavel::configuracion {

inline constexpr std::string_view kNombreDelProducto = "Zavel";
inline constexpr std::string_view kVersion = "1.0.18";
inline constexpr std::string_view kIdentificador = "com.zavel.escritorio";
inline constexpr std::string_view kDescripcion =
    "Zavel para escritorio: la misma app, con acceso nativo al disco.";
inline constexpr std::string_view kNombreDelPaquete = "zavel-escritorio";
inline constexpr std::string_view kEtiquetaDeVentana = "main";

}  // namespace zavel::configuracion
