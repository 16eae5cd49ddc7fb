#include "nucleo/conjunto_de_textos.hpp"

#include <cstring>
#include <random>

namespace nucleo {
namespace {

__extension__ typedef unsigned __int128 u128;

inline std::uint64_t mezclar(std::uint64_t a, std::uint64_t b) {
  const u128 p = static_cast<u128>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

inline std::uint64_t cargar8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Up to 8 bytes, zero-padded.
inline std::uint64_t cargar_parcial(const char* p, std::size_t n) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, n < 8 ? n : 8);
  return v;
}

constexpr std::size_t kCapacidadInicial = 64;
constexpr unsigned kBitsDeLugar = 24;

}  // namespace

ConjuntoDeTextos::ConjuntoDeTextos()
    : ranuras_(kCapacidadInicial),
      mascara_(kCapacidadInicial - 1),
      desplazamiento_(kBitsDeLugar - static_cast<unsigned>(__builtin_ctzll(kCapacidadInicial))) {
  // One key per set, from the system's random source.
  std::random_device fuente;
  semilla_[0] = (static_cast<std::uint64_t>(fuente()) << 32 | fuente()) | 1;
  semilla_[1] = (static_cast<std::uint64_t>(fuente()) << 32 | fuente()) | 1;
  inicios_.push_back(0);
}

std::uint64_t ConjuntoDeTextos::hash(std::string_view t) const {
  const char* p = t.data();
  const std::size_t n = t.size();
  std::uint64_t a, b;
  if (n <= 8) {
    a = cargar_parcial(p, n);
    b = 0;
  } else if (n <= 16) {
    a = cargar8(p);
    b = cargar8(p + n - 8);
  } else {
    std::uint64_t h = semilla_[1];
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) {
      h = mezclar(cargar8(p + i) ^ semilla_[0], cargar8(p + i + 8) ^ h);
    }
    a = cargar8(p + n - 16) ^ h;
    b = cargar8(p + n - 8);
  }
  return mezclar(a ^ semilla_[0], b ^ semilla_[1] ^ n);
}

std::string_view ConjuntoDeTextos::texto(std::uint32_t indice) const {
  const std::size_t inicio = inicios_[indice - 1];
  return std::string_view(bytes_).substr(inicio, inicios_[indice] - inicio);
}

ConjuntoDeTextos::Clave ConjuntoDeTextos::clave(std::string_view t) const {
  const std::uint64_t h = hash(t);
  return Clave{cargar_parcial(t.data(), t.size()),
               static_cast<std::uint32_t>(h >> (64 - kBitsDeLugar)) << 8 |
                   static_cast<std::uint32_t>(t.size() < 255 ? t.size() : 255)};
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

bool ConjuntoDeTextos::agregar_si_cabe(std::string_view t, const Clave& k, std::size_t tope) {
  std::size_t i = buscar(t, k);
  if (ranuras_[i].indice != 0) return true;
  // Past 2^24 slots the hash bits run out: a set that large counts as full.
  if (size() >= tope || size() >= (std::size_t{7} << (kBitsDeLugar - 3))) return false;
  // Keep the load at most 7/8: a smaller table stays in cache, and linear probing over 16-byte
  // slots reads neighbours from the same line.
  if ((size() + 1) * 8 > ranuras_.size() * 7) {
    crecer();
    i = buscar(t, k);
  }
  bytes_.append(t);
  inicios_.push_back(bytes_.size());
  ranuras_[i] = Ranura{k.prefijo, k.etiqueta, static_cast<std::uint32_t>(size())};
  return true;
}

void ConjuntoDeTextos::soltar() {
  tamano_suelto_ = size();
  suelto_ = true;
  std::vector<Ranura>().swap(ranuras_);
  std::string().swap(bytes_);
  std::vector<std::size_t>().swap(inicios_);
}

void ConjuntoDeTextos::crecer() {
  // The slot keeps the hash bits its place comes from: no text is read or hashed again.
  std::vector<Ranura> viejas(ranuras_.size() * 2);
  viejas.swap(ranuras_);
  mascara_ = ranuras_.size() - 1;
  --desplazamiento_;
  for (const Ranura& r : viejas) {
    if (r.indice == 0) continue;
    std::size_t i = posicion(r.etiqueta);
    while (ranuras_[i].indice != 0) i = (i + 1) & mascara_;
    ranuras_[i] = r;
  }
}

}  // namespace nucleo
