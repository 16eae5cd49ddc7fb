// Files read on the page's behalf: metadata, and a read-only handle that locks nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zavel/resultado.hpp"

namespace plataforma {

// What a path names. `otra` is a pipe, a socket or a device: nothing with an end that a
// reading can count on.
enum class ClaseDeArchivo { corriente, carpeta, otra };

struct Metadatos {
  std::uint64_t tamano = 0;
  ClaseDeArchivo clase = ClaseDeArchivo::corriente;
};

// Metadata of a path, links followed. The error is "{message} (os error {n})". Any thread;
// touches the file system.
zavel::Resultado<Metadatos> metadatos(const std::string& ruta);

// A file open for reading only. Other programs may keep reading, writing, renaming or deleting
// it meanwhile (on Windows: all three share modes). Closed when destroyed. One thread at a time;
// every call may block on the disk, so keep it off the main thread.
class ArchivoDeLectura {
 public:
  // Opening never waits: a pipe that has no writer opens at once, where a plain open would hang.
  // A folder opens but cannot be read, and is refused here as the system refuses reading it
  // ("Is a directory"), as opening a folder as a file fails on Windows.
  static zavel::Resultado<ArchivoDeLectura> abrir(const std::string& ruta);

  ArchivoDeLectura(ArchivoDeLectura&& otro) noexcept : fd_(otro.fd_) { otro.fd_ = -1; }
  ArchivoDeLectura& operator=(ArchivoDeLectura&&) = delete;
  ArchivoDeLectura(const ArchivoDeLectura&) = delete;
  ~ArchivoDeLectura();

  // Metadata of the open file itself.
  zavel::Resultado<Metadatos> metadatos() const;

  // Moves to `desde` bytes from the start.
  zavel::Resultado<void> posicionar(std::uint64_t desde);

  // Up to `n` bytes; 0 at the end. An interrupted read is retried and a broken pipe counts as
  // the end, as the platform's reads do.
  zavel::Resultado<std::size_t> leer(void* destino, std::size_t n);

 private:
  explicit ArchivoDeLectura(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace plataforma
