// The fingerprint pass on a thread of its own beside the table pass, and the page seeing what it
// sees when one pass follows the other: the fingerprint's reports are emitted on the reading
// thread, and every step of the table pass that reaches the page's events or the clock (its
// reports, its start) waits, in order, until the fingerprint's last report is out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "nucleo/progreso.hpp"

namespace nucleo::detalle {

// Thrown on the fingerprint's thread at its next report once the reading was abandoned.
struct HuellaAbandonada {};

class CompuertaDeProgreso {
 public:
  // `abierta`: the fingerprint is done already, and steps run at once.
  CompuertaDeProgreso(EstadoDeProgreso& estado, const Reloj& reloj, const EmisorDeProgreso& emisor,
                      std::uint64_t total, bool abierta);

  // On the fingerprint's thread: the running byte count after each read, then the end. Throws
  // HuellaAbandonada once the reading thread gave up.
  void avance_de_huella(std::uint64_t bytes);
  void fin_de_huella(bool correcta);

  // The rest on the reading thread. A step of the table pass: run now if the fingerprint is out,
  // else kept until it is.
  void paso_de_tabla(std::function<void()> paso);
  // The fingerprint failed: nothing of the table pass will count.
  bool huella_fallida();
  // Waits for the fingerprint's end and emits its reports; when it succeeded, runs the kept
  // steps and gives true.
  bool esperar_huella();
  // The reading ends early (its clock threw when the application was ending): the fingerprint
  // stops at its next read instead of reading the file to its end.
  void abandonar();

 private:
  // Emits the fingerprint's reports made so far and, once the last is out, the kept steps.
  void al_dia();

  EstadoDeProgreso& estado_;
  const Reloj& reloj_;
  const EmisorDeProgreso& emisor_;
  std::uint64_t total_;
  bool abierta_;
  std::deque<std::function<void()>> pasos_;

  std::mutex m_;
  std::condition_variable terminada_cv_;
  std::vector<std::uint64_t> avances_;
  bool terminada_ = false;
  bool correcta_ = false;
  bool abandonada_ = false;
};

}  // namespace nucleo::detalle
