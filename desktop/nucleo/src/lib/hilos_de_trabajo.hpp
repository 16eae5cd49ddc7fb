// Worker threads that wait on a condition and end when a flag tells them to: all started, or
// none, so that the owner does the work itself when the system has no thread to spare.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace nucleo::detalle {

class HilosDeTrabajo {
 public:
  // The workers end once `detener` is set under `m` and `cv` woken.
  HilosDeTrabajo(std::mutex& m, std::condition_variable& cv, bool& detener)
      : m_(m), cv_(cv), detener_(detener) {}
  ~HilosDeTrabajo() { parar(); }
  HilosDeTrabajo(const HilosDeTrabajo&) = delete;
  HilosDeTrabajo& operator=(const HilosDeTrabajo&) = delete;

  // Starts `n` threads running `trabajar`. When the system refuses one, those started stop and
  // none is left.
  void lanzar(unsigned n, const std::function<void()>& trabajar) {
    try {
      for (unsigned i = 0; i < n; ++i) hilos_.emplace_back(trabajar);
    } catch (const std::system_error&) {
      parar();
      std::lock_guard<std::mutex> l(m_);
      detener_ = false;
    }
  }
  bool empty() const { return hilos_.empty(); }

 private:
  void parar() {
    {
      std::lock_guard<std::mutex> l(m_);
      detener_ = true;
    }
    cv_.notify_all();
    for (auto& h : hilos_) h.join();
    hilos_.clear();
  }

  std::mutex& m_;
  std::condition_variable& cv_;
  bool& detener_;
  std::vector<std::thread> hilos_;
};

}  // namespace nucleo::detalle
