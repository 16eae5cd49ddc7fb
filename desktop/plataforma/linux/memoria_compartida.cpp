/*
 * Builds a sealed anonymous in-memory file from byte pieces and reads it back.
 * EscrituraCompartida::empezar creates the file, escribir appends and counts the bytes, and sellar
 * fixes the size and contents for good, yielding a MemoriaCompartida. con runs those three steps
 * in that order and stops at the first failure. copiar reads the whole file back with positioned
 * reads.
 */
#include "plataforma/memoria_compartida.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

zavel::Resultado<MemoriaCompartida> MemoriaCompartida::con(
    std::string_view nombre, std::initializer_list<std::string_view> trozos) {
  auto e = EscrituraCompartida::empezar(nombre);
  if (!e) return std::move(e).como_error();
  for (auto t : trozos) {
    if (auto r = e->escribir(t); !r) return std::move(r).como_error();
  }
  return std::move(*e).sellar();
}

zavel::Resultado<std::string> MemoriaCompartida::copiar() const {
  std::string bytes(static_cast<std::size_t>(tamano_), '\0');
  std::size_t hecho = 0;
  // The loop goes on past short reads, since one pread may return fewer bytes than asked.
  while (hecho < bytes.size()) {
    const ssize_t n = ::pread(fd_.numero(), bytes.data() + hecho, bytes.size() - hecho,
                              static_cast<off_t>(hecho));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ultimo_error_del_sistema();
    // If the file ends early, the string is cut to what was read.
    if (n == 0) break;
    hecho += static_cast<std::size_t>(n);
  }
  bytes.resize(hecho);
  return bytes;
}

zavel::Resultado<EscrituraCompartida> EscrituraCompartida::empezar(std::string_view nombre) {
  const std::string n(nombre);
  // Sealing later needs MFD_ALLOW_SEALING at creation.
  Descriptor fd(memfd_create(n.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.abierto()) return ultimo_error_del_sistema();
  return EscrituraCompartida(std::move(fd));
}

// Written, not mapped: the kernel fills the pages as it takes them, far faster here than
// faulting in a writable mapping page by page, and they never count in this process's resident
// memory.
zavel::Resultado<void> EscrituraCompartida::escribir(std::string_view bytes) {
  if (auto r = fd_.escribir_todo(bytes); !r) return r;
  tamano_ += bytes.size();
  return {};
}

zavel::Resultado<MemoriaCompartida> EscrituraCompartida::sellar() && {
  // Once F_SEAL_SEAL is added, no seal can be added or removed, so the size and bytes stay as
  // written.
  if (fcntl(fd_.numero(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) !=
      0)
    return ultimo_error_del_sistema();
  return MemoriaCompartida(std::move(fd_), tamano_);
}

}  // namespace plataforma
