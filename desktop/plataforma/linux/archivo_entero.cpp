/*
 * Writes a whole file directly at its path: it creates or truncates the file, writes every byte,
 * then closes it and reports any error from closing. An existing file is overwritten in place.
 */
#include "plataforma/archivo_entero.hpp"

#include <fcntl.h>

#include "plataforma/descriptor.hpp"
#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

zavel::Resultado<void> guardar_archivo_entero(const std::string& ruta, std::string_view bytes,
                                              Permisos permisos) {
  // The umask still trims these bits. The mode applies only when the file is created; an existing
  // file keeps its own.
  const mode_t modo = permisos == Permisos::privados ? 0600 : 0666;
  Descriptor fd(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, modo));
  if (!fd.abierto()) return ultimo_error_del_sistema();
  if (auto r = fd.escribir_todo(bytes); !r) return r;
  // An error from close can be the first report of a failed write, so it is returned rather than
  // dropped.
  return fd.cerrar_tras_escribir();
}

}  // namespace plataforma
