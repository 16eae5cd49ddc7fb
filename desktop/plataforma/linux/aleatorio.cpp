/*
 * Fills a buffer with bytes from the system's random source, retrying after interruptions and
 * short reads, and ends the process on any other failure.
 */
#include "plataforma/aleatorio.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace plataforma {

void llenar_aleatorio(std::uint8_t* destino, std::size_t n) {
  std::size_t hecho = 0;
  while (hecho < n) {
    ssize_t r = getrandom(destino + hecho, n - hecho, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      // There is no error to return, so the process ends here rather than leave the buffer partly
      // filled.
      std::abort();
    }
    // Each short read advances the offset, so the next call fills only the bytes still missing.
    hecho += static_cast<std::size_t>(r);
  }
}

}  // namespace plataforma
