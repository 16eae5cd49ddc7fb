// A set of distinct texts for the column profiler: open addressing over compact slots that keep
// the first 8 bytes and the length inline, so short texts (most cells) are compared without
// touching the stored bytes. The hash is keyed from the system's random source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nucleo {

class ConjuntoDeTextos {
 public:
  ConjuntoDeTextos();

  // A text's hash, worked out ahead so that its slot can be fetched before it is probed.
  struct Clave {
    std::uint64_t prefijo;   // first 8 bytes, zero-padded
    std::uint32_t etiqueta;  // 24 hash bits, which give the place, and the length (at most 255)
  };

  std::size_t size() const { return suelto_ ? tamano_suelto_ : inicios_.size() - 1; }
  bool contiene(std::string_view texto) const;
  Clave clave(std::string_view texto) const;
  // Starts loading the slot where the text's probe begins: a large table misses the cache on
  // nearly every probe, and a profiler knows the next texts well ahead.
  void anticipar(const Clave& k) const {
    if (suelto_) return;
    const Ranura* r = ranuras_.data() + posicion(k.etiqueta);
#if defined(__x86_64__)
    // As an instruction of its own: the compiler's builtin was dropped from the profiler's loop.
    asm volatile("prefetcht0 (%0)" : : "r"(r));
#else
    __builtin_prefetch(r);
#endif
  }
  // Adds the text when it is new and fewer than `tope` are held. False when it was new but the
  // set was full; true otherwise.
  bool agregar_si_cabe(std::string_view texto, std::size_t tope) {
    return agregar_si_cabe(texto, clave(texto), tope);
  }
  // The same with the text's key, from clave().
  bool agregar_si_cabe(std::string_view texto, const Clave& k, std::size_t tope);
  // Releases the texts and keeps only their count, for a set that will take no more: after it
  // only size() may be called.
  void soltar();

 private:
  struct Ranura {
    std::uint64_t prefijo;
    std::uint32_t etiqueta;
    std::uint32_t indice;  // 1-based index of the text; 0 marks an empty slot
  };

  std::uint64_t hash(std::string_view texto) const;
  std::string_view texto(std::uint32_t indice) const;
  // The place comes from the hash's top bits, so the slots are in hash order (but for a run that
  // wraps around): growing walks both tables in order, each old slot landing at about twice its
  // place, instead of writing all over a table that does not fit in the cache. The table never
  // outgrows 2^24 slots: the set holds at most a few hundred thousand texts.
  std::size_t posicion(std::uint32_t etiqueta) const { return (etiqueta >> 8) >> desplazamiento_; }
  // The slot holding the text, or the empty slot where it would go.
  std::size_t buscar(std::string_view texto, const Clave& k) const;
  void crecer();

  std::uint64_t semilla_[2];
  std::vector<Ranura> ranuras_;
  std::size_t mascara_ = 0;
  unsigned desplazamiento_ = 0;       // 24 less the table's log2 size
  std::string bytes_;                 // every text, one after another
  std::vector<std::size_t> inicios_;  // where each begins, plus the end
  bool suelto_ = false;
  std::size_t tamano_suelto_ = 0;
};

}  // namespace nucleo
