// Bytes held in anonymous shared memory, to be handed to another process by descriptor: the
// receiver maps them instead of taking a copy through a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/descriptor.hpp"
#include "zavel/resultado.hpp"

namespace plataforma {

// Sealed once written: whoever receives the descriptor can neither change nor resize the
// bytes. Closed when destroyed. Any thread; creating one copies the bytes, so keep large ones
// off the main thread.
class MemoriaCompartida {
 public:
  // The pieces one after another. The error is "{message} (os error {n})".
  static zavel::Resultado<MemoriaCompartida> con(std::string_view nombre,
                                                 std::initializer_list<std::string_view> trozos);

  // Stays owned by this object: a receiver that keeps it takes a duplicate.
  int descriptor() const { return fd_.numero(); }
  std::uint64_t tamano() const { return tamano_; }

  // A copy of every byte, for a receiver that cannot map them. Errors as above.
  zavel::Resultado<std::string> copiar() const;

 private:
  friend class EscrituraCompartida;
  MemoriaCompartida(Descriptor fd, std::uint64_t tamano) : fd_(std::move(fd)), tamano_(tamano) {}
  Descriptor fd_;
  std::uint64_t tamano_ = 0;
};

// A MemoriaCompartida written piece by piece and then sealed, for bytes that come in pieces (a
// file read through one small buffer): no whole copy of them is ever held in this process.
// Move-only; one thread at a time.
class EscrituraCompartida {
 public:
  // The error is "{message} (os error {n})".
  static zavel::Resultado<EscrituraCompartida> empezar(std::string_view nombre);

  // Appends the bytes. Errors as above.
  zavel::Resultado<void> escribir(std::string_view bytes);
  // Seals what was written.
  zavel::Resultado<MemoriaCompartida> sellar() &&;

 private:
  explicit EscrituraCompartida(Descriptor fd) : fd_(std::move(fd)) {}
  Descriptor fd_;
  std::uint64_t tamano_ = 0;
};

}  // namespace plataforma
