/*
 * Links the fingerprint's thread to the reading thread. avance_de_huella and fin_de_huella queue
 * byte counts and record the outcome under m_. The reading thread, through paso_de_tabla,
 * esperar_huella and al_dia, drains those counts into emitted reports. Once the fingerprint ended
 * correctly, the gate opens and the kept table steps run in their order. abierta_ and pasos_
 * belong to the reading thread alone and are used without the lock.
 */
#include "compuerta_de_progreso.hpp"

#include <utility>

namespace nucleo::detalle {

// An open gate counts as a correct end, so esperar_huella returns at once and huella_fallida gives
// false.
CompuertaDeProgreso::CompuertaDeProgreso(EstadoDeProgreso& estado, const Reloj& reloj,
                                         const EmisorDeProgreso& emisor, std::uint64_t total,
                                         bool abierta)
    : estado_(estado),
      reloj_(reloj),
      emisor_(emisor),
      total_(total),
      abierta_(abierta),
      terminada_(abierta),
      correcta_(abierta) {}

void CompuertaDeProgreso::avance_de_huella(std::uint64_t bytes) {
  std::lock_guard<std::mutex> l(m_);
  // Throwing here stops the fingerprint from inside its own progress callback.
  if (abandonada_) throw HuellaAbandonada{};
  avances_.push_back(bytes);
}

void CompuertaDeProgreso::abandonar() {
  std::lock_guard<std::mutex> l(m_);
  abandonada_ = true;
}

void CompuertaDeProgreso::fin_de_huella(bool correcta) {
  {
    std::lock_guard<std::mutex> l(m_);
    terminada_ = true;
    correcta_ = correcta;
  }
  terminada_cv_.notify_all();
}

void CompuertaDeProgreso::paso_de_tabla(std::function<void()> paso) {
  // Catching up first lets steps kept earlier run before this one when the gate opens now.
  if (!abierta_) al_dia();
  if (abierta_) {
    paso();
  } else {
    pasos_.push_back(std::move(paso));
  }
}

bool CompuertaDeProgreso::huella_fallida() {
  std::lock_guard<std::mutex> l(m_);
  return terminada_ && !correcta_;
}

bool CompuertaDeProgreso::esperar_huella() {
  {
    std::unique_lock<std::mutex> l(m_);
    terminada_cv_.wait(l, [&] { return terminada_; });
  }
  // On failure this gives false and the kept steps never run.
  al_dia();
  return abierta_;
}

void CompuertaDeProgreso::al_dia() {
  if (abierta_) return;
  std::vector<std::uint64_t> avances;
  bool terminada = false;
  bool correcta = false;
  {
    std::lock_guard<std::mutex> l(m_);
    // The counts are swapped out so the reports are emitted outside the lock, without holding up
    // the fingerprint's thread.
    avances.swap(avances_);
    terminada = terminada_;
    correcta = correcta_;
  }
  for (const std::uint64_t bytes : avances) {
    emitir_progreso(estado_, reloj_, emisor_, Fase::huella, bytes, total_);
  }
  // After a failure the reports still go out, but the gate stays closed.
  if (!terminada || !correcta) return;
  abierta_ = true;
  while (!pasos_.empty()) {
    // The step is removed before it runs; a step it queues meanwhile runs at once, because
    // abierta_ is already true.
    auto paso = std::move(pasos_.front());
    pasos_.pop_front();
    paso();
  }
}

}  // namespace nucleo::detalle
