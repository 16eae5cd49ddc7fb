// A shared allowance of memory for large replies in flight: a call whose reply would pass it
// waits its turn, without holding a thread, until earlier replies have reached the page.
//
// Thread rule: every member, and a Reserva's release, from any thread. A waiting call resumes
// on its own executor, never inside the thread that released room.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "marco/respuesta.hpp"

namespace marco {

class Presupuesto;

// Room held in a budget; given back when destroyed. Move-only.
class Reserva {
 public:
  Reserva() = default;
  Reserva(Reserva&& otra) noexcept;
  Reserva& operator=(Reserva&& otra) noexcept;
  ~Reserva();

  std::uint64_t bytes() const { return bytes_; }

 private:
  friend class Presupuesto;
  Reserva(Presupuesto* p, std::uint64_t bytes) : presupuesto_(p), bytes_(bytes) {}
  void soltar();

  Presupuesto* presupuesto_ = nullptr;
  std::uint64_t bytes_ = 0;
};

class Presupuesto {
 public:
  explicit Presupuesto(std::uint64_t total);
  Presupuesto(const Presupuesto&) = delete;
  Presupuesto& operator=(const Presupuesto&) = delete;

  // The process-wide budget for large replies: a quarter of the machine's memory, at most
  // 2 GiB. Never destroyed.
  static Presupuesto& global();

  // Waits until `bytes` fit beside what others hold, in order of asking: a later small call
  // does not pass an earlier large one. More than the whole budget is taken as the whole, so
  // such a call runs alone. Nothing is ever refused. The budget must outlive the Reserva.
  asio::awaitable<Reserva> reservar(std::uint64_t bytes);

  // reservar(), then the room stays with the call's reply until it has been handed to the
  // page (or the call ends unanswered).
  asio::awaitable<void> reservar_para(Respuesta& respuesta, std::uint64_t bytes);

  std::uint64_t total() const { return total_; }
  std::uint64_t en_uso() const;
  std::size_t en_espera() const;

 private:
  friend class Reserva;
  struct Espera {
    std::uint64_t bytes;
    std::function<void()> despertar;
  };

  // True when taken at once; otherwise queued, and `despertar` runs once it is taken.
  bool tomar_o_esperar(std::uint64_t bytes, std::function<void()> despertar);
  void devolver(std::uint64_t bytes);

  const std::uint64_t total_;
  mutable std::mutex mutex_;
  std::uint64_t en_uso_ = 0;
  std::deque<Espera> cola_;
};

// The room a reply of `bytes_de_texto` JSON bytes holds on its way to the page. Measured on a
// whole-file read made into JSON text: nearly four times the text at its peak, with the file it
// was made from, the text, the view's string made from it, the view's serialised copy and its
// message.
constexpr std::uint64_t coste_de_respuesta(std::uint64_t bytes_de_texto) {
  return 4 * bytes_de_texto;
}

}  // namespace marco
