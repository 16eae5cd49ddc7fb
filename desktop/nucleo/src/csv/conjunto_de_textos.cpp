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

std::string_view ConjuntoDeTextos::guardar(std::string_view t) {
  if (t.size() > queda_) {
    // A text of a quarter block or more gets a block of its own; the current one stays open.
    if (t.size() >= kBloque / 4) {
      bloques_.push_back(std::make_unique_for_overwrite<char[]>(t.size()));
      std::memcpy(bloques_.back().get(), t.data(), t.size());
      return std::string_view(bloques_.back().get(), t.size());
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
  std::memcpy(libre_, t.data(), t.size());
  const std::string_view copia(libre_, t.size());
  libre_ += t.size();
  queda_ -= t.size();
  return copia;
}

std::size_t ConjuntoDeTextos::buscar(std::string_view t, const Clave& k) const {
  std::size_t i = posicion(k.etiqueta);
  for (;;) {
    const Ranura& r = ranuras_[i];
    if (r.indice == 0) return i;
    if (r.etiqueta == k.etiqueta && r.prefijo == k.prefijo &&
        (t.size() <= 8 || texto(r.indice) == t)) {
      return i;
    }
    i = (i + 1) & mascara_;
  }
}

bool ConjuntoDeTextos::contiene(std::string_view t) const {
  return ranuras_[buscar(t, clave(t))].indice != 0;
}

bool ConjuntoDeTextos::agregar_si_cabe_lento(std::string_view t, const Clave& k, std::size_t tope) {
  std::size_t i = buscar(t, k);
  if (ranuras_[i].indice != 0) return true;
  // Past 2^24 slots the hash bits run out: a set that large counts as full.
  if (size() >= tope || size() >= (std::size_t{7} << (detalle_conjunto::kBitsDeLugar - 3)))
    return false;
  // Keep the load at most 7/8: a smaller table stays in cache, and linear probing over 16-byte
  // slots reads neighbours from the same line.
  if ((size() + 1) * 8 > ranuras_.size() * 7) {
    crecer(tope);
    i = buscar(t, k);
  }
  std::uint32_t indice = kCorto;
  if (t.size() > 8) {
    largos_.push_back(guardar(t));
    indice = static_cast<std::uint32_t>(largos_.size());
  }
  ranuras_[i] = Ranura{k.prefijo, k.etiqueta, indice};
  ++cuenta_;
  return true;
}

void ConjuntoDeTextos::soltar() {
  suelto_ = true;
  decltype(ranuras_)().swap(ranuras_);
  decltype(largos_)().swap(largos_);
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
    nuevas = std::max(nuevas, std::min(ranuras_.size() * 4, para_el_tope));
  }
  // The slot keeps the hash bits its place comes from: no text is read or hashed again.
  decltype(ranuras_) viejas(nuevas);
  viejas.swap(ranuras_);
  mascara_ = ranuras_.size() - 1;
  desplazamiento_ -= static_cast<unsigned>(__builtin_ctzll(ranuras_.size() / viejas.size()));
  for (const Ranura& r : viejas) {
    if (r.indice == 0) continue;
    std::size_t i = posicion(r.etiqueta);
    while (ranuras_[i].indice != 0) i = (i + 1) & mascara_;
    ranuras_[i] = r;
  }
}

}  // namespace nucleo
