#include "plataforma/mapa_de_lectura.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

namespace plataforma {

std::unique_ptr<MapaDeLectura> MapaDeLectura::de(int fd) {
  struct stat e {};
  if (fstat(fd, &e) != 0 || e.st_size <= 0) return nullptr;
  const auto tamano = static_cast<std::size_t>(e.st_size);
  // Populated at once: one call maps every page, where touching them would fault each.
  void* p = mmap(nullptr, tamano, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  return std::unique_ptr<MapaDeLectura>(new MapaDeLectura(static_cast<const char*>(p), tamano));
}

MapaDeLectura::~MapaDeLectura() { munmap(const_cast<char*>(datos_), tamano_); }

}  // namespace plataforma
