// A set of distinct texts for the column profiler: open addressing over compact slots that keep
// a short text (8 bytes at most, most cells) inline with its length, so it is compared without
// touching stored bytes and is not stored at all; a longer one's slot points at its copy. The
// hash is keyed from the system's random source.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/paginas_grandes.hpp"

namespace nucleo {

namespace detalle_conjunto {

__extension__ using u128 = unsigned __int128;

inline std::uint64_t mezclar(std::uint64_t a, std::uint64_t b) {
  const u128 p = static_cast<u128>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

inline std::uint64_t cargar8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline std::uint64_t cargar4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Up to 8 bytes, zero-padded: loads of fixed size that overlap, instead of a copy of variable
// size (a call per cell).
inline std::uint64_t cargar_parcial(const char* p, std::size_t n) {
  if (n >= 8) return cargar8(p);
  if (n >= 4) return cargar4(p) | cargar4(p + n - 4) << (8 * (n - 4));
  if (n == 0) return 0;
  const auto u = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return u(0) | u(n / 2) << (8 * (n / 2)) | u(n - 1) << (8 * (n - 1));
}

inline constexpr unsigned kBitsDeLugar = 24;

}  // namespace detalle_conjunto

class ConjuntoDeTextos {
 public:
  ConjuntoDeTextos();

  // A text's hash, worked out ahead so that its slot can be fetched before it is probed.
  struct Clave {
    std::uint64_t prefijo;   // first 8 bytes, zero-padded
    std::uint32_t etiqueta;  // 24 hash bits, which give the place, and the length (at most 255)
  };

  std::size_t size() const { return cuenta_; }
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
  // The same with the text's key, from clave(). A short text already held in the slot where
  // its probe begins (most cells of a column with few distinct texts) is answered here.
  bool agregar_si_cabe(std::string_view texto, const Clave& k, std::size_t tope) {
    ++consultas_;
    const Ranura& r = ranuras_[posicion(k.etiqueta)];
    if (texto.size() <= 8 && r.ocupada != 0 && r.etiqueta == k.etiqueta && r.dato == k.prefijo) {
      return true;
    }
    return agregar_si_cabe_lento(texto, k, tope);
  }
  // Releases the texts and keeps only their count, for a set that will take no more: after it
  // only size() may be called.
  void soltar();

 private:
  // The etiqueta's low byte is the text's length, so a short text's slot and a long one's are
  // never taken for each other.
  struct Ranura {
    std::uint64_t dato;  // a short text's bytes, zero-padded, or the address of a long one's copy
    std::uint32_t etiqueta;
    std::uint32_t ocupada;  // 0 if empty
  };
  // The length of a long text that the etiqueta cannot hold: kept in the 8 bytes before its copy.
  static constexpr std::size_t kLargoAparte = 255;

  bool agregar_si_cabe_lento(std::string_view texto, const Clave& k, std::size_t tope);
  std::uint64_t hash(std::string_view texto, std::uint64_t prefijo) const;
  // The long text whose copy a slot points at, when the slot's etiqueta matches its own.
  static bool es_el_largo(const Ranura& r, std::string_view texto) {
    const char* copia;
    static_assert(sizeof copia == sizeof r.dato);
    std::memcpy(&copia, &r.dato, sizeof copia);
    if (texto.size() >= kLargoAparte) {
      std::size_t largo;
      std::memcpy(&largo, copia - sizeof largo, sizeof largo);
      if (largo != texto.size()) return false;
    }
    return std::memcmp(copia, texto.data(), texto.size()) == 0;
  }
  // A copy of a text of more than 8 bytes, which stays where it is, preceded by its length when
  // that is kLargoAparte or more.
  const char* guardar(std::string_view texto);
  // The place comes from the hash's top bits, so the slots are in hash order (but for a run that
  // wraps around): growing walks both tables in order, each old slot landing at about twice its
  // place, instead of writing all over a table that does not fit in the cache. The table never
  // outgrows 2^24 slots: the set holds at most a few hundred thousand texts.
  std::size_t posicion(std::uint32_t etiqueta) const { return (etiqueta >> 8) >> desplazamiento_; }
  // The slot holding the text, or the empty slot where it would go.
  std::size_t buscar(std::string_view texto, const Clave& k) const;
  // Room for more texts; `tope` is the most the set will take.
  void crecer(std::size_t tope);

  std::uint64_t semilla_[2];
  // The slots and the long texts' places: a set near its cap fills megabytes of fresh memory.
  std::vector<Ranura, plataforma::AsignadorDePaginasGrandes<Ranura>> ranuras_;
  std::size_t mascara_ = 0;
  unsigned desplazamiento_ = 0;  // 24 less the table's log2 size
  std::size_t cuenta_ = 0;
  std::uint64_t consultas_ = 0;  // texts offered, held or not
  // The texts of more than 8 bytes, in blocks that never move: growing copies no text. The first
  // blocks are small, for the many sets that keep little; then a large page each, as a set that
  // keeps megabytes of texts would otherwise fault them in one small page at a time.
  std::vector<std::unique_ptr<char[]>> bloques_;
  std::vector<plataforma::BloqueDePaginasGrandes> grandes_;
  char* libre_ = nullptr;
  std::size_t queda_ = 0;
  bool suelto_ = false;
};

inline std::uint64_t ConjuntoDeTextos::hash(std::string_view t, std::uint64_t prefijo) const {
  const char* p = t.data();
  const std::size_t n = t.size();
  std::uint64_t a, b;
  if (n <= 8) {
    a = prefijo;
    b = 0;
  } else if (n <= 16) {
    a = detalle_conjunto::cargar8(p);
    b = detalle_conjunto::cargar8(p + n - 8);
  } else {
    std::uint64_t h = semilla_[1];
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) {
      h = detalle_conjunto::mezclar(detalle_conjunto::cargar8(p + i) ^ semilla_[0],
                                    detalle_conjunto::cargar8(p + i + 8) ^ h);
    }
    a = detalle_conjunto::cargar8(p + n - 16) ^ h;
    b = detalle_conjunto::cargar8(p + n - 8);
  }
  return detalle_conjunto::mezclar(a ^ semilla_[0], b ^ semilla_[1] ^ n);
}

inline ConjuntoDeTextos::Clave ConjuntoDeTextos::clave(std::string_view t) const {
  const std::uint64_t prefijo = detalle_conjunto::cargar_parcial(t.data(), t.size());
  const std::uint64_t h = hash(t, prefijo);
  return Clave{prefijo, static_cast<std::uint32_t>(h >> (64 - detalle_conjunto::kBitsDeLugar))
                                << 8 |
                            static_cast<std::uint32_t>(t.size() < 255 ? t.size() : 255)};
}

}  // namespace nucleo
