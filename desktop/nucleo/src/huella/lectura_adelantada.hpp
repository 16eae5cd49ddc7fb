// A file read ahead on a thread of its own while the caller works on the blocks already read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "plataforma/archivo.hpp"
#include "zavel/resultado.hpp"

namespace nucleo::detalle {

// Reads from the page cache cost the hashing core a quarter of the hash's own time; done by
// another core into a small ring of blocks they overlap with it. The blocks, their sizes and the
// error come exactly as `archivo.leer(buffer, bloque)` one after another would give them, in the
// same order; reading stops at the end or at the first error, as the caller would.
class LecturaAdelantada {
 public:
  // Blocks in the ring, and how many must be free before a reader that found it full goes on:
  // every wake-up costs both cores a system call, so it is paid once per several blocks.
  static constexpr std::uint32_t kBloques = 8;
  static constexpr std::uint32_t kLibresParaSeguir = 4;

  // Starts reading from the file's current position. Without `adelantar`, a small file, or
  // without a thread to spare, the file is read on the caller's thread, in siguiente().
  LecturaAdelantada(plataforma::ArchivoDeLectura& archivo, std::size_t bloque, bool adelantar);
  // Stops the reading thread at its next block and waits for it: on every way out, an exception
  // from the caller's work included.
  ~LecturaAdelantada();
  LecturaAdelantada(const LecturaAdelantada&) = delete;
  LecturaAdelantada& operator=(const LecturaAdelantada&) = delete;

  // The next block read; empty at the end. Valid until the next call. After the end or an
  // error, not to be called again.
  zavel::Resultado<std::span<const unsigned char>> siguiente();

 private:
  void leer_por_delante();
  // Reads the next block into its place in the ring; `lectura_` held. False after the last.
  bool leer_el_siguiente();
  unsigned char* hueco(std::uint32_t n) { return memoria_.get() + (n % kBloques) * bloque_; }

  plataforma::ArchivoDeLectura& archivo_;
  const std::size_t bloque_;
  std::unique_ptr<unsigned char[]> memoria_;
  std::vector<std::optional<zavel::Resultado<std::size_t>>> leidos_;
  std::uint32_t entregados_ = 0;  // caller's side only
  // Held for every read, by whichever side reads: when the reading thread has not been given a
  // core the caller reads the block itself rather than wait for it, and the reads stay one
  // after another in order.
  std::mutex lectura_;
  bool terminada_ = false;  // the end or an error was read; under `lectura_`
  // Blocks read (changed under `lectura_`), and blocks handed back by the caller; both only
  // grow. Apart, as each is written by one thread and polled by the other.
  alignas(64) std::atomic<std::uint32_t> producidos_{0};
  alignas(64) std::atomic<std::uint32_t> devueltos_{0};
  std::atomic<bool> parar_{false};
  std::optional<std::thread> hilo_;
};

}  // namespace nucleo::detalle
