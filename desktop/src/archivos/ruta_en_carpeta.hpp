// A file name joined to a folder path, as the project commands build their paths.
#pragma once

#include <string>
#include <string_view>

namespace zavel::archivos {

// No separator is added when the folder already ends with one. Pure, any thread.
inline std::string ruta_en_carpeta(std::string_view carpeta, std::string_view nombre) {
  std::string ruta(carpeta);
  if (!ruta.empty() && ruta.back() != '/') ruta += '/';
  ruta += nombre;
  return ruta;
}

}  // namespace zavel::archivos
