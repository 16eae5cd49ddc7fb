// A file open for reading, shared with other programs (nothing locked). Closed on destruction.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace nucleo::detalle {

class ArchivoDeLectura {
 public:
  static zavel::Resultado<ArchivoDeLectura> abrir(const std::filesystem::path& ruta);
  ArchivoDeLectura(ArchivoDeLectura&& otro) noexcept : fd_(otro.fd_) { otro.fd_ = -1; }
  ArchivoDeLectura& operator=(ArchivoDeLectura&&) = delete;
  ~ArchivoDeLectura();

  // Up to `n` bytes; 0 at the end of the file. Interrupted reads are retried, and a broken
  // pipe counts as the end, as the platform's reads do. Errors are the system's sentence.
  zavel::Resultado<std::size_t> leer(void* destino, std::size_t n);

 private:
  explicit ArchivoDeLectura(int fd) : fd_(fd) {}
  int fd_;
};

// The last component of a path, or nothing for a root, "." or "..". Trailing separators and
// "." components do not count, so "a/b.csv/" and "a/b.csv/." end in "b.csv".
std::optional<std::string_view> componente_final(std::string_view ruta);

}  // namespace nucleo::detalle
