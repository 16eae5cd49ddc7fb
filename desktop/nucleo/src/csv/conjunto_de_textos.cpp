#include "nucleo/conjunto_de_textos.hpp"

#include <algorithm>
#include <cstring>
#include <random>

namespace nucleo {
namespace {

constexpr std::size_t kCapacidadInicial = 64;
constexpr std::size_t kBloque = 64 << 10;
// From this size a table that fills grows fourfold.
constexpr std::size_t kCrecerPorCuatro = std::size_t{1} << 13;
constexpr std::size_t kRanurasMax = std::size_t{1} << detalle_conjunto::kBitsDeLugar;
// Small blocks before the large pages.
constexpr std::size_t kBloquesPequenos = 2;

}  // namespace

ConjuntoDeTextos::ConjuntoDeTextos()
    : ranuras_(kCapacidadInicial),
      mascara_(kCapacidadInicial - 1),
      desplazamiento_(detalle_conjunto::kBitsDeLugar -
                      static_cast<unsigned>(__builtin_ctzll(kCapacidadInicial))) {
  // One key per set, from the system's random source.
  std::random_device fuente;
  semilla_[0] = (static_cast<std::uint64_t>(fuente()) << 32 | fuente()) | 1;
  semilla_[1] = (static_cast<std::uint64_t>(fuente()) << 32 | fuente()) | 1;
}

const char* ConjuntoDeTextos::guardar(std::string_view t) {
  const std::size_t cabecera = t.size() >= kLargoAparte ? sizeof(std::size_t) : 0;
  const std::size_t ocupa = cabecera + t.size();
  if (ocupa > queda_) {
    // A text of a quarter block or more gets a block of its own; the current one stays open.
    if (ocupa >= kBloque / 4) {
      bloques_.push_back(std::make_unique_for_overwrite<char[]>(ocupa));
      char* destino = bloques_.back().get();
      const std::size_t largo = t.size();
      std::memcpy(destino, &largo, cabecera);
      std::memcpy(destino + cabecera, t.data(), t.size());
      return destino + cabecera;
    }
    if (bloques_.size() < kBloquesPequenos) {
      bloques_.push_back(std::make_unique_for_overwrite<char[]>(kBloque));
      libre_ = bloques_.back().get();
      queda_ = kBloque;
    } else {
      grandes_.emplace_back(plataforma::kPaginaGrande);
      libre_ = grandes_.back().datos();
      queda_ = plataforma::kPaginaGrande;
    }
  }
  const std::size_t largo = t.size();
  std::memcpy(libre_, &largo, cabecera);
  char* copia = libre_ + cabecera;
  std::memcpy(copia, t.data(), t.size());
  libre_ += ocupa;
  queda_ -= ocupa;
  return copia;
}

std::size_t ConjuntoDeTextos::buscar(std::string_view t, const Clave& k) const {
  std::size_t i = posicion(k.etiqueta);
  for (;;) {
    const Ranura& r = ranuras_[i];
    if (r.ocupada == 0) return i;
    // The etiqueta holds the length (up to kLargoAparte): a match is a text of the same kind.
    if (r.etiqueta == k.etiqueta && (t.size() <= 8 ? r.dato == k.prefijo : es_el_largo(r, t))) {
      return i;
    }
    i = (i + 1) & mascara_;
  }
}

bool ConjuntoDeTextos::contiene(std::string_view t) const {
  return ranuras_[buscar(t, clave(t))].ocupada != 0;
}

bool ConjuntoDeTextos::agregar_si_cabe_lento(std::string_view t, const Clave& k, std::size_t tope) {
  std::size_t i = buscar(t, k);
  if (ranuras_[i].ocupada != 0) return true;
  // Past 2^24 slots the hash bits run out: a set that large counts as full.
  if (size() >= tope || size() >= (std::size_t{7} << (detalle_conjunto::kBitsDeLugar - 3)))
    return false;
  // Keep the load at most 7/8: a smaller table stays in cache, and linear probing over 16-byte
  // slots reads neighbours from the same line.
  if ((size() + 1) * 8 > ranuras_.size() * 7) {
    crecer(tope);
    i = buscar(t, k);
  }
  std::uint64_t dato = k.prefijo;
  if (t.size() > 8) {
    const char* copia = guardar(t);
    std::memcpy(&dato, &copia, sizeof dato);
  }
  ranuras_[i] = Ranura{dato, k.etiqueta, 1};
  ++cuenta_;
  return true;
}

void ConjuntoDeTextos::soltar() {
  suelto_ = true;
  decltype(ranuras_)().swap(ranuras_);
  std::vector<std::unique_ptr<char[]>>().swap(bloques_);
  std::vector<plataforma::BloqueDePaginasGrandes>().swap(grandes_);
  libre_ = nullptr;
  queda_ = 0;
}

void ConjuntoDeTextos::crecer(std::size_t tope) {
  // A large table that fills grows fourfold, but no further than the cap needs: each size on the
  // way is megabytes of fresh memory, written once and dropped.
  std::size_t para_el_tope = kCapacidadInicial;
  while (para_el_tope * 7 < tope * 8 && para_el_tope < kRanurasMax) para_el_tope *= 2;
  std::size_t nuevas = ranuras_.size() * 2;
  if (ranuras_.size() >= kCrecerPorCuatro) {
    // Nearly every text offered so far was new (a column of codes, times, free text): the set is
    // on its way to its cap, and goes there at once.
    const bool casi_todos_nuevos = cuenta_ * 16 >= consultas_ * 15;
    nuevas = std::max(
        nuevas, casi_todos_nuevos ? para_el_tope : std::min(ranuras_.size() * 4, para_el_tope));
  }
  // The slot keeps the hash bits its place comes from: no text is read or hashed again.
  decltype(ranuras_) viejas(nuevas);
  viejas.swap(ranuras_);
  mascara_ = ranuras_.size() - 1;
  desplazamiento_ -= static_cast<unsigned>(__builtin_ctzll(ranuras_.size() / viejas.size()));
  for (const Ranura& r : viejas) {
    if (r.ocupada == 0) continue;
    std::size_t i = posicion(r.etiqueta);
    while (ranuras_[i].ocupada != 0) i = (i + 1) & mascara_;
    ranuras_[i] = r;
  }
}

}  // namespace nucleo
