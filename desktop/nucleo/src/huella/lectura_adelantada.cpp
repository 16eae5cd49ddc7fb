#include "huella/lectura_adelantada.hpp"

#include <system_error>
#include <utility>

namespace nucleo::detalle {

LecturaAdelantada::LecturaAdelantada(plataforma::ArchivoDeLectura& archivo, std::size_t bloque,
                                     bool adelantar)
    : archivo_(archivo), bloque_(bloque), leidos_(kBloques) {
  // A file of a block or two is read at once: a thread would cost more than it saves. Either
  // way the reads are the same.
  if (adelantar && archivo.metadatos().tamano > 2 * bloque) {
    memoria_ = std::make_unique_for_overwrite<unsigned char[]>(bloque * kBloques);
    try {
      hilo_.emplace([this] { leer_por_delante(); });
      return;
    } catch (const std::system_error&) {
      // No thread to spare: read in siguiente(), one block at a time.
    }
  }
  memoria_ = std::make_unique_for_overwrite<unsigned char[]>(bloque);
}

LecturaAdelantada::~LecturaAdelantada() {
  if (!hilo_) return;
  parar_.store(true);
  // A change the waiting reader sees, with room for it to stop.
  devueltos_.fetch_add(kBloques);
  devueltos_.notify_one();
  hilo_->join();
}

bool LecturaAdelantada::leer_el_siguiente() {
  const std::uint32_t n = producidos_.load(std::memory_order_relaxed);
  auto& leido = leidos_[n % kBloques];
  leido.emplace(archivo_.leer(hueco(n), bloque_));
  terminada_ = !*leido || **leido == 0;
  producidos_.store(n + 1);
  return !terminada_;
}

void LecturaAdelantada::leer_por_delante() {
  for (;;) {
    // Sequentially consistent where one side stores its count and then reads the other's: the
    // caller must not miss the moment this thread waits for.
    std::uint32_t devueltos = devueltos_.load();
    if (producidos_.load() - devueltos == kBloques) {
      // Full: wait until several are free (the caller wakes it exactly then).
      while (!parar_.load() && producidos_.load() - devueltos > kBloques - kLibresParaSeguir) {
        devueltos_.wait(devueltos);
        devueltos = devueltos_.load();
      }
    }
    std::lock_guard<std::mutex> l(lectura_);
    if (parar_.load() || terminada_) return;
    if (producidos_.load() - devueltos_.load() >= kBloques) continue;
    if (!leer_el_siguiente()) return;
  }
}

zavel::Resultado<std::span<const unsigned char>> LecturaAdelantada::siguiente() {
  const std::uint32_t n = entregados_++;
  if (!hilo_) {
    auto r = archivo_.leer(memoria_.get(), bloque_);
    if (!r) return std::move(r).como_error();
    return std::span<const unsigned char>(memoria_.get(), *r);
  }
  if (n > 0) {
    // The block handed out last time is free again.
    devueltos_.store(n);
    if (producidos_.load() - n == kBloques - kLibresParaSeguir) {
      devueltos_.notify_one();
    }
  }
  if (producidos_.load() <= n) {
    // Not read yet: read it here, or wait for the read under way. That one ends within a
    // block's read, so it is polled: being woken up costs more on a busy machine.
    std::unique_lock<std::mutex> l(lectura_, std::try_to_lock);
    while (!l.owns_lock() && producidos_.load() <= n) {
      std::this_thread::yield();
      l.try_lock();
    }
    if (l.owns_lock() && producidos_.load() <= n) leer_el_siguiente();
  }
  auto& leido = *leidos_[n % kBloques];
  if (!leido) return std::move(leido).como_error();
  return std::span<const unsigned char>(hueco(n), *leido);
}

}  // namespace nucleo::detalle
