/*
 * Closes and writes through the `Descriptor` wrapper. `cerrar` discards close errors and restores
 * errno, so it can run on failure paths without hiding the error being reported.
 * `cerrar_tras_escribir` reports close errors. `escribir_todo` keeps writing after partial writes.
 */
#include "plataforma/descriptor.hpp"

#include <unistd.h>

#include <cerrno>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

void Descriptor::cerrar() {
  if (numero_ < 0) return;
  // errno is restored below, so an error the caller is about to report survives the close.
  const int antes = errno;
  // Linux releases the descriptor even when close fails: never close it twice.
  ::close(soltar());
  errno = antes;
}

zavel::Resultado<void> Descriptor::cerrar_tras_escribir() {
  // A descriptor that is already closed succeeds without doing anything.
  if (numero_ >= 0 && ::close(soltar()) != 0) return ultimo_error_del_sistema();
  return {};
}

zavel::Resultado<void> Descriptor::escribir_todo(std::string_view bytes) const {
  while (!bytes.empty()) {
    // After a partial write the loop resumes with the remaining bytes; EINTR just retries.
    const ssize_t n = ::write(numero_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ultimo_error_del_sistema();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace plataforma
