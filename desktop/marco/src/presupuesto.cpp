/*
 * Keeps a byte budget shared by work that needs memory. reservar suspends the coroutine until the
 * bytes fit and yields a Reserva that returns them when destroyed, released or assigned over.
 * Waiters are served strictly in order of arrival: tomar_o_esperar grants at once only when no one
 * is queued, and devolver admits from the front until one does not fit, calling the wake callbacks
 * after the lock is released.
 */
#include "marco/presupuesto.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "plataforma/memoria.hpp"

namespace marco {

namespace {
// A 2 GiB cap on the shared budget, and 4 GiB assumed when the system cannot tell its memory.
constexpr std::uint64_t kTopeGlobal = std::uint64_t{2} << 30;
constexpr std::uint64_t kSinDatos = std::uint64_t{4} << 30;  // when the system cannot tell
}  // namespace

// The moved-from reservation is left empty, so its destructor returns nothing.
Reserva::Reserva(Reserva&& otra) noexcept
    : presupuesto_(std::exchange(otra.presupuesto_, nullptr)),
      bytes_(std::exchange(otra.bytes_, 0)) {}

Reserva& Reserva::operator=(Reserva&& otra) noexcept {
  if (this != &otra) {
    soltar();
    presupuesto_ = std::exchange(otra.presupuesto_, nullptr);
    bytes_ = std::exchange(otra.bytes_, 0);
  }
  return *this;
}

Reserva::~Reserva() { soltar(); }

void Reserva::soltar() {
  if (auto* p = std::exchange(presupuesto_, nullptr)) p->devolver(std::exchange(bytes_, 0));
}

// A total of zero becomes 1, so the budget can always admit something.
Presupuesto::Presupuesto(std::uint64_t total) : total_(std::max<std::uint64_t>(total, 1)) {}

// A quarter of physical memory, capped: 16 GiB gives 2 GiB, 4 GiB gives 1 GiB, and an unknown size
// gives 1 GiB. The object is created with new and never deleted.
Presupuesto& Presupuesto::global() {
  static Presupuesto* p = [] {
    const auto memoria = plataforma::memoria_fisica().value_or(kSinDatos);
    return new Presupuesto(std::min(memoria / 4, kTopeGlobal));
  }();
  return *p;
}

std::uint64_t Presupuesto::en_uso() const {
  std::lock_guard b(mutex_);
  return en_uso_;
}

std::size_t Presupuesto::en_espera() const {
  std::lock_guard b(mutex_);
  return cola_.size();
}

bool Presupuesto::tomar_o_esperar(std::uint64_t bytes, std::function<void()> despertar) {
  std::lock_guard b(mutex_);
  if (cola_.empty() && en_uso_ + bytes <= total_) {
    en_uso_ += bytes;
    return true;
  }
  cola_.push_back(Espera{bytes, std::move(despertar)});
  return false;
}

void Presupuesto::devolver(std::uint64_t bytes) {
  std::deque<Espera> admitidas;
  {
    std::lock_guard b(mutex_);
    en_uso_ -= bytes;
    while (!cola_.empty() && en_uso_ + cola_.front().bytes <= total_) {
      en_uso_ += cola_.front().bytes;
      admitidas.push_back(std::move(cola_.front()));
      cola_.pop_front();
    }
  }
  for (auto& e : admitidas) e.despertar();
}

asio::awaitable<Reserva> Presupuesto::reservar(std::uint64_t bytes) {
  // A request larger than the total is clipped to the total, so it can still be admitted once
  // nothing else is held; zero bytes gives an empty Reserva without waiting.
  const std::uint64_t propios = std::min(bytes, total_);
  if (propios == 0) co_return Reserva{};
  auto iniciar = [this, propios](auto manejador) {
    // The handler is moved into a shared_ptr so the wake callback can be copied and stored in the
    // queue.
    auto compartido = std::make_shared<decltype(manejador)>(std::move(manejador));
    auto despertar = [compartido] {
      auto ejecutor = asio::get_associated_executor(*compartido);
      asio::post(ejecutor, std::move(*compartido));
    };
    // Even an immediate grant resumes through a post to the handler's executor, so the coroutine
    // is never resumed inside this call or inside devolver.
    if (tomar_o_esperar(propios, despertar)) despertar();
  };
  auto espera = asio::async_initiate<const asio::use_awaitable_t<>, void()>(std::move(iniciar),
                                                                            asio::use_awaitable);
  co_await std::move(espera);
  co_return Reserva(this, propios);
}

// The reservation is handed to the response, so the bytes stay held for as long as the response
// keeps it.
asio::awaitable<void> Presupuesto::reservar_para(Respuesta& respuesta, std::uint64_t bytes) {
  Reserva reserva = co_await reservar(bytes);
  respuesta.retener(std::make_shared<Reserva>(std::move(reserva)));
}

}  // namespace marco
