#include "plataforma/memoria_compartida.hpp"

#include <fcntl.h>
#include <sys/mman.h>

#include <string>
#include <utility>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

zavel::Resultado<MemoriaCompartida> MemoriaCompartida::con(
    std::string_view nombre, std::initializer_list<std::string_view> trozos) {
  const std::string n(nombre);
  Descriptor fd(memfd_create(n.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.abierto()) return ultimo_error_del_sistema();
  std::uint64_t tamano = 0;
  // Written, not mapped: the pages never count in this process's resident memory.
  for (auto t : trozos) {
    if (auto escrito = fd.escribir_todo(t); !escrito) return std::move(escrito).como_error();
    tamano += t.size();
  }
  if (fcntl(fd.numero(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) !=
      0)
    return ultimo_error_del_sistema();
  return MemoriaCompartida(std::move(fd), tamano);
}

}  // namespace plataforma
