// Large pages for a large buffer about to be filled once.
#pragma once

#include <cstddef>

namespace plataforma {

// Asks the system to back the large pages that [inicio, inicio + bytes) covers, to the small pages
// at either end, with large pages when they are first touched: one fault per 2 MiB instead of one
// per 4 KiB, and the first touch of fresh memory is slow on virtual machines. A first large page
// that the buffer starts on is made one at once, as an allocator's header may have touched it
// already. Only a hint: nothing changes when the system declines it. Any thread; call it before
// the buffer is written.
void preferir_paginas_grandes(void* inicio, std::size_t bytes);

inline constexpr std::size_t kPaginaGrande = std::size_t{2} << 20;
// Blocks from this size up are mapped apart by the allocator (ajustar_asignador()).
inline constexpr std::size_t kMapeoAparte = std::size_t{32} << 20;

// A capacity of at least `bytes` for a buffer: for one that the allocator maps apart, such that
// the mapping takes whole large pages and so starts on one, and preferir_paginas_grandes() over
// the buffer covers its first and last bytes too. Any thread.
std::size_t capacidad_en_paginas_grandes(std::size_t bytes);

// Fresh memory of its own, zeroed, in whole large pages with the hint above: given back to the
// system when freed, so the large pages do not stay behind in the allocator's heaps, where any
// small block would make a whole one resident. Throws std::bad_alloc. Any thread.
void* mapear_paginas_grandes(std::size_t bytes);
// `bytes` as given to mapear_paginas_grandes().
void desmapear_paginas_grandes(void* p, std::size_t bytes) noexcept;

// A block of mapear_paginas_grandes() that is given back when it goes. Move-only. Any thread.
class BloqueDePaginasGrandes {
 public:
  explicit BloqueDePaginasGrandes(std::size_t bytes)
      : datos_(static_cast<char*>(mapear_paginas_grandes(bytes))), bytes_(bytes) {}
  BloqueDePaginasGrandes(BloqueDePaginasGrandes&& otro) noexcept
      : datos_(otro.datos_), bytes_(otro.bytes_) {
    otro.datos_ = nullptr;
  }
  BloqueDePaginasGrandes& operator=(BloqueDePaginasGrandes&& otro) noexcept {
    if (this != &otro) {
      if (datos_ != nullptr) desmapear_paginas_grandes(datos_, bytes_);
      datos_ = otro.datos_;
      bytes_ = otro.bytes_;
      otro.datos_ = nullptr;
    }
    return *this;
  }
  ~BloqueDePaginasGrandes() {
    if (datos_ != nullptr) desmapear_paginas_grandes(datos_, bytes_);
  }
  char* datos() const { return datos_; }
  std::size_t bytes() const { return bytes_; }

 private:
  char* datos_;
  std::size_t bytes_;
};

// Half a large page, from a large page shared with one other such half: buffers of a few hundred
// kilobytes that many threads take and give back (a reading's batches) fault one large page per
// pair instead of one small page per 4 KiB. Not zeroed. A large page goes back to the system when
// both halves are free. Throws std::bad_alloc. Any thread.
inline constexpr std::size_t kMediaPaginaGrande = kPaginaGrande / 2;
void* tomar_media_pagina_grande();
// `p` as given by tomar_media_pagina_grande().
void soltar_media_pagina_grande(void* p) noexcept;

// Blocks of a few megabytes laid one after another in mappings of large pages that they share: a
// set of buffers sized at once and filled from their start (the columns of a sample) shares the
// large pages at their ends, where each would otherwise fault in one of its own, mostly unused.
// Zeroed. Room of a block that was freed is not used again: a mapping goes back to the system when
// its last block is freed. Throws std::bad_alloc. Any thread.
void* tomar_de_paginas_compartidas(std::size_t bytes);
// `p` as given by tomar_de_paginas_compartidas().
void soltar_de_paginas_compartidas(void* p) noexcept;

// The room a block of `bytes` takes from AsignadorDeMediasPaginas: half a large page for one from
// an eighth of a large page to half of one, its own size otherwise. Asking for all of it keeps a
// buffer in place when it is used again for a little more.
constexpr std::size_t sitio_en_medias_paginas(std::size_t bytes) {
  return bytes >= kPaginaGrande / 8 && bytes <= kMediaPaginaGrande ? kMediaPaginaGrande : bytes;
}

// An allocator for strings of a few hundred kilobytes: a block from an eighth of a large page to
// half of one takes half a large page (tomar_media_pagina_grande()); a larger one is mapped apart
// in large pages and a smaller one is as from `new`. Any thread.
template <class T>
struct AsignadorDeMediasPaginas {
  using value_type = T;
  AsignadorDeMediasPaginas() = default;
  template <class U>
  AsignadorDeMediasPaginas(const AsignadorDeMediasPaginas<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kPaginaGrande / 8) return static_cast<T*>(::operator new(bytes));
    if (bytes <= kMediaPaginaGrande) return static_cast<T*>(tomar_media_pagina_grande());
    return static_cast<T*>(mapear_paginas_grandes(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kPaginaGrande / 8) {
      ::operator delete(p);
    } else if (bytes <= kMediaPaginaGrande) {
      soltar_media_pagina_grande(p);
    } else {
      desmapear_paginas_grandes(p, bytes);
    }
  }
  template <class U>
  bool operator==(const AsignadorDeMediasPaginas<U>&) const noexcept {
    return true;
  }
};

// An allocator for containers that grow large and are filled at once (tables, arrays of
// many entries): a block of a quarter of a large page or more is mapped apart in large pages (so it
// may hold a whole large page while it lives). Smaller ones are as from `new`. Any thread.
template <class T>
struct AsignadorDePaginasGrandes {
  using value_type = T;
  AsignadorDePaginasGrandes() = default;
  template <class U>
  AsignadorDePaginasGrandes(const AsignadorDePaginasGrandes<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kPaginaGrande / 4) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(mapear_paginas_grandes(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kPaginaGrande / 4) {
      ::operator delete(p);
    } else {
      desmapear_paginas_grandes(p, n * sizeof(T));
    }
  }
  template <class U>
  bool operator==(const AsignadorDePaginasGrandes<U>&) const noexcept {
    return true;
  }
};

}  // namespace plataforma
