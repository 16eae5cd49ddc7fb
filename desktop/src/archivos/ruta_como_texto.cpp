#include "archivos/ruta_como_texto.hpp"

#include "nucleo/utf8.hpp"

namespace zavel::archivos {

std::string ruta_como_texto(std::string_view ruta) { return nucleo::utf8_reparado(ruta); }

std::string_view ultimo_componente(std::string_view ruta) {
  for (;;) {
    if (ruta.size() > 1 && ruta.back() == '/') {
      ruta.remove_suffix(1);
    } else if (ruta.size() >= 2 && ruta.substr(ruta.size() - 2) == "/.") {
      ruta.remove_suffix(2);
    } else {
      break;
    }
  }
  const auto barra = ruta.rfind('/');
  auto ultimo = barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
  if (ultimo == "." || ultimo == "..") return {};
  return ultimo;
}

std::string unir(std::string_view carpeta, std::string_view nombre) {
  std::string ruta(carpeta);
  if (!ruta.empty() && ruta.back() != '/') ruta += '/';
  ruta += nombre;
  return ruta;
}

}  // namespace zavel::archivos
