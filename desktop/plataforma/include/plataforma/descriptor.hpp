// Owning one open descriptor (a file, a folder, a socket, a pipe end): closed once, on every way
// out. The one way the platform layer holds what the system opened for it; a Windows backend
// holds a HANDLE the same way.
#pragma once

#include <string_view>
#include <utility>

#include "zavel/resultado.hpp"

namespace plataforma {

// Move-only. Any thread, one at a time.
class Descriptor {
 public:
  Descriptor() = default;
  // Takes `numero` as the system gave it; a negative number holds nothing.
  explicit Descriptor(int numero) : numero_(numero) {}
  Descriptor(Descriptor&& otro) noexcept : numero_(otro.soltar()) {}
  Descriptor& operator=(Descriptor&& otro) noexcept {
    if (this != &otro) {
      cerrar();
      numero_ = otro.soltar();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { cerrar(); }

  bool abierto() const { return numero_ >= 0; }
  int numero() const { return numero_; }
  // Hands the descriptor on; this one then holds nothing.
  int soltar() { return std::exchange(numero_, -1); }

  // Closes now, if open. errno is left as it was, so a failure's number outlives the cleanup.
  void cerrar();
  // Closes now and reports a failure, which after a write may be the first sign of lost data.
  // The error is "{message} (os error {n})".
  zavel::Resultado<void> cerrar_tras_escribir();

  // Writes every byte, again where a write was partial or interrupted. The error is
  // "{message} (os error {n})"; how much was written then is unknown.
  zavel::Resultado<void> escribir_todo(std::string_view bytes) const;

 private:
  int numero_ = -1;
};

}  // namespace plataforma
