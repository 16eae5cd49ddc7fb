#include "plataforma/paginas_grandes.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace plataforma {
namespace {
#if defined(MADV_COLLAPSE)
constexpr int kColapsar = MADV_COLLAPSE;
#else
constexpr int kColapsar = 25;  // older headers; the system refuses it if it does not know it
#endif
}  // namespace

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
  if (bytes == 0) return;
  // From the small page that holds the first byte to the one that holds the last: a large page
  // is only used where a whole one lies inside, so nothing far from the buffer changes.
  const auto pagina = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  auto* p = static_cast<char*>(inicio);
  char* desde = p - reinterpret_cast<std::uintptr_t>(p) % pagina;
  char* fin = p + bytes;
  const std::size_t cola = reinterpret_cast<std::uintptr_t>(fin) % pagina;
  if (cola != 0) fin += pagina - cola;
  const std::size_t salto =
      (kPaginaGrande - reinterpret_cast<std::uintptr_t>(desde) % kPaginaGrande) % kPaginaGrande;
  if (fin - desde < static_cast<std::ptrdiff_t>(salto + kPaginaGrande)) return;  // no whole one
  // A hint: a refusal (no transparent large pages here) leaves the buffer as it was.
  ::madvise(desde, static_cast<std::size_t>(fin - desde), MADV_HUGEPAGE);
  if (salto == 0) {
    // The buffer starts on a large page, where an allocator wrote its header before the hint:
    // that touch left the page in small ones, each faulted apart (hundreds of faults). Made a
    // large page now, at the cost of one.
    ::madvise(desde, kPaginaGrande, kColapsar);
  }
}

std::size_t capacidad_en_paginas_grandes(std::size_t bytes) {
  if (bytes < kMapeoAparte) return bytes;
  // The allocator adds a header of two words to a block it maps apart and rounds the mapping up
  // to whole small pages; a mapping of whole large pages is placed on a large-page boundary.
  constexpr std::size_t kCabecera = 64;
  return (bytes + kCabecera + kPaginaGrande - 1) / kPaginaGrande * kPaginaGrande - kCabecera;
}

namespace {
std::size_t redondear(std::size_t bytes) {
  return (bytes + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
}
}  // namespace

void* mapear_paginas_grandes(std::size_t bytes) {
  const std::size_t tam = redondear(bytes);
  // A large page more than needed, then the ends cut off: the mapping starts on a large page.
  void* m = ::mmap(nullptr, tam + kPaginaGrande, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<char*>(m);
  const std::size_t salto =
      (kPaginaGrande - reinterpret_cast<std::uintptr_t>(base) % kPaginaGrande) % kPaginaGrande;
  char* inicio = base + salto;
  if (salto > 0) ::munmap(base, salto);
  if (const std::size_t cola = kPaginaGrande - salto; cola > 0) ::munmap(inicio + tam, cola);
  ::madvise(inicio, tam, MADV_HUGEPAGE);
  return inicio;
}

void desmapear_paginas_grandes(void* p, std::size_t bytes) noexcept {
  ::munmap(p, redondear(bytes));
}

namespace {

// The large pages split in halves, each with the halves in use (bit 0 the first, bit 1 the
// second). Few at once: a reading keeps a few dozen buffers.
struct PaginaPartida {
  char* inicio;
  unsigned usadas;
};

struct Mitades {
  std::mutex m;
  std::vector<PaginaPartida> paginas;
};

Mitades& mitades() {
  static auto* m = new Mitades;  // never destroyed: threads may give halves back at exit
  return *m;
}

}  // namespace

void* tomar_media_pagina_grande() {
  Mitades& todo = mitades();
  {
    std::lock_guard<std::mutex> l(todo.m);
    for (auto& p : todo.paginas) {
      if (p.usadas != 3) {
        const unsigned mitad = (p.usadas & 1) != 0 ? 1 : 0;
        p.usadas |= 1u << mitad;
        return p.inicio + mitad * kMediaPaginaGrande;
      }
    }
  }
  // Mapped outside the lock; another thread may map one too, which is only a page more.
  auto* inicio = static_cast<char*>(mapear_paginas_grandes(kPaginaGrande));
  std::lock_guard<std::mutex> l(todo.m);
  todo.paginas.push_back(PaginaPartida{inicio, 1});
  return inicio;
}

namespace {

// The mappings blocks are taken from, each with how far it is taken and its blocks still in use.
// Few at once: a reading keeps one block per column.
struct MapeoCompartido {
  char* inicio;
  std::size_t tam;
  std::size_t usado;
  std::size_t vivos;
};

struct Compartidas {
  std::mutex m;
  std::vector<MapeoCompartido> mapeos;  // the last one takes the next blocks
};

Compartidas& compartidas() {
  static auto* c = new Compartidas;  // never destroyed: threads may give blocks back at exit
  return *c;
}

// A new mapping holds this much at the least: the columns of a reading's sample, as a rule.
constexpr std::size_t kMapeoCompartido = std::size_t{64} << 20;

}  // namespace

void* tomar_de_paginas_compartidas(std::size_t bytes) {
  constexpr std::size_t kAlineado = 64;
  const std::size_t tam =
      std::max<std::size_t>((bytes + kAlineado - 1) & ~(kAlineado - 1), kAlineado);
  Compartidas& todo = compartidas();
  {
    std::lock_guard<std::mutex> l(todo.m);
    if (!todo.mapeos.empty()) {
      MapeoCompartido& ultimo = todo.mapeos.back();
      if (ultimo.tam - ultimo.usado >= tam) {
        char* p = ultimo.inicio + ultimo.usado;
        ultimo.usado += tam;
        ++ultimo.vivos;
        return p;
      }
    }
  }
  // Mapped outside the lock; what is left of the last mapping is not taken any more.
  const std::size_t nuevo = redondear(std::max(tam, kMapeoCompartido));
  auto* inicio = static_cast<char*>(mapear_paginas_grandes(nuevo));
  std::lock_guard<std::mutex> l(todo.m);
  todo.mapeos.push_back(MapeoCompartido{inicio, nuevo, tam, 1});
  return inicio;
}

void soltar_de_paginas_compartidas(void* p) noexcept {
  auto* c = static_cast<char*>(p);
  Compartidas& todo = compartidas();
  MapeoCompartido soltar{nullptr, 0, 0, 0};
  {
    std::lock_guard<std::mutex> l(todo.m);
    const auto it = std::find_if(
        todo.mapeos.begin(), todo.mapeos.end(),
        [&](const MapeoCompartido& m) { return c >= m.inicio && c < m.inicio + m.tam; });
    if (it == todo.mapeos.end()) return;
    if (--it->vivos == 0) {
      soltar = *it;
      todo.mapeos.erase(it);
    }
  }
  if (soltar.inicio != nullptr) desmapear_paginas_grandes(soltar.inicio, soltar.tam);
}

void soltar_media_pagina_grande(void* p) noexcept {
  auto* c = static_cast<char*>(p);
  char* inicio = c - reinterpret_cast<std::uintptr_t>(c) % kPaginaGrande;
  const unsigned mitad = c == inicio ? 1u : 2u;
  Mitades& todo = mitades();
  char* soltar = nullptr;
  {
    std::lock_guard<std::mutex> l(todo.m);
    const auto it = std::find_if(todo.paginas.begin(), todo.paginas.end(),
                                 [&](const PaginaPartida& x) { return x.inicio == inicio; });
    if (it == todo.paginas.end()) return;
    it->usadas &= ~mitad;
    if (it->usadas == 0) {
      soltar = it->inicio;
      *it = todo.paginas.back();
      todo.paginas.pop_back();
    }
  }
  if (soltar != nullptr) desmapear_paginas_grandes(soltar, kPaginaGrande);
}

}  // namespace plataforma
