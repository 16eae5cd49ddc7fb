/*
 * Sizes a file and reads its first bytes through a descriptor with `pread`, which reads at
 * explicit offsets and leaves the descriptor's own position untouched.
 */
#include "plataforma/bytes_de_descriptor.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plataforma {

std::optional<std::size_t> bytes_en(int fd) {
  struct stat e {};
  // A negative size is treated like a failed `fstat`.
  if (fstat(fd, &e) != 0 || e.st_size < 0) return std::nullopt;
  return static_cast<std::size_t>(e.st_size);
}

bool copiar_desde(int fd, void* destino, std::size_t n) {
  auto* d = static_cast<char*>(destino);
  std::size_t hecho = 0;
  while (hecho < n) {
    // The offset equals the bytes already copied, so the copy always starts at offset 0.
    const ssize_t k = pread(fd, d + hecho, n - hecho, static_cast<off_t>(hecho));
    if (k < 0 && errno == EINTR) continue;
    // A zero return, meaning the file ended before `n` bytes, is a failure; `destino` may already
    // be partly filled.
    if (k <= 0) return false;
    hecho += static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace plataforma
