// A mutex that remembers being abandoned: an operation that ends by an exception while holding
// it may have left what it guards half-changed, so every later holder is told.
#pragma once

#include <exception>
#include <mutex>

namespace zavel::comandos {

class CerrojoRompible {
 public:
  class Guarda {
   public:
    explicit Guarda(CerrojoRompible& cerrojo)
        : cerrojo_(cerrojo), bloqueo_(cerrojo.mutex_), excepciones_(std::uncaught_exceptions()) {}
    ~Guarda() {
      if (std::uncaught_exceptions() > excepciones_) cerrojo_.roto_ = true;
    }
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;

    // True when an earlier holder was aborted.
    bool roto() const { return cerrojo_.roto_; }

   private:
    CerrojoRompible& cerrojo_;
    std::unique_lock<std::mutex> bloqueo_;
    int excepciones_;
  };

  // Blocks until the lock is free. Any thread.
  Guarda bloquear() { return Guarda(*this); }

 private:
  std::mutex mutex_;
  bool roto_ = false;  // guarded by mutex_
};

}  // namespace zavel::comandos
