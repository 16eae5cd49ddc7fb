#include "archivos/abridor_de_carpetas.hpp"

#if __has_include("plataforma/abrir_con_el_sistema.hpp")
#include "plataforma/abrir_con_el_sistema.hpp"
#define ZAVEL_HAY_ABRIR_CON_EL_SISTEMA 1
#endif

namespace zavel::archivos {

Resultado<void> abrir_carpeta_en_el_sistema(const std::string& carpeta) {
#ifdef ZAVEL_HAY_ABRIR_CON_EL_SISTEMA
  return plataforma::abrir_con_el_sistema(carpeta);
#else
  // The launcher of the platform layer is not part of this build yet.
  (void)carpeta;
  return fallo("xdg-open launcher not built yet");
#endif
}

}  // namespace zavel::archivos
