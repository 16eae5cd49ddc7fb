// A read-only view of the bytes behind a descriptor (shared memory handed over by another
// process), its pages mapped in one call rather than faulted in one at a time. Needs nothing
// else of the platform layer, so a module loaded by another program can build it in.
#pragma once

#include <cstddef>
#include <memory>

namespace plataforma {

// Unmapped when destroyed. Any thread; the bytes may be read from any thread while it lives.
class MapaDeLectura {
 public:
  // The whole of what `fd` holds, or null when it cannot be mapped (or holds nothing). The
  // descriptor may be closed afterwards.
  static std::unique_ptr<MapaDeLectura> de(int fd);

  MapaDeLectura(const MapaDeLectura&) = delete;
  MapaDeLectura& operator=(const MapaDeLectura&) = delete;
  ~MapaDeLectura();

  const char* datos() const { return datos_; }
  std::size_t tamano() const { return tamano_; }

 private:
  MapaDeLectura(const char* datos, std::size_t tamano) : datos_(datos), tamano_(tamano) {}
  const char* datos_;
  std::size_t tamano_;
};

}  // namespace plataforma
