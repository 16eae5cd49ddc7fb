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

  std::size_t size() const { return suelto_ ? tamano_suelto_ : inicios_.size() - 1; }
  bool contiene(std::string_view texto) const;
  // Adds the text when it is new and fewer than `tope` are held. False when it was new but the
  // set was full; true otherwise.
  bool agregar_si_cabe(std::string_view texto, std::size_t tope);
  // Releases the texts and keeps only their count, for a set that will take no more: after it
  // only size() may be called.
  void soltar();

 private:
  struct Ranura {
    std::uint64_t prefijo;   // first 8 bytes, zero-padded
    std::uint32_t etiqueta;  // 24 hash bits, which give the place, and the length (at most 255)
    std::uint32_t indice;    // 1-based index of the text; 0 marks an empty slot
  };

  std::uint64_t hash(std::string_view texto) const;
  std::string_view texto(std::uint32_t indice) const;
  std::uint32_t etiqueta_de(std::string_view texto) const {
    const std::uint64_t h = hash(texto);
    return static_cast<std::uint32_t>(h >> 40) << 8 |
           static_cast<std::uint32_t>(texto.size() < 255 ? texto.size() : 255);
  }
  // The table never outgrows 2^24 slots: the set holds at most a few hundred thousand texts.
  std::size_t posicion(std::uint32_t etiqueta) const { return (etiqueta >> 8) & mascara_; }
  // The slot holding the text, or the empty slot where it would go.
  std::size_t buscar(std::string_view texto, std::uint64_t prefijo, std::uint32_t etiqueta) const;
  void crecer();

  std::uint64_t semilla_[2];
  std::vector<Ranura> ranuras_;
  std::size_t mascara_ = 0;
  std::string bytes_;                 // every text, one after another
  std::vector<std::size_t> inicios_;  // where each begins, plus the end
  bool suelto_ = false;
  std::size_t tamano_suelto_ = 0;
};

}  // namespace nucleo
