// Worker threads that wait on a condition and end when a flag tells them to. The owner's thread
// starts only the first one, which starts the others: starting a thread costs a fraction of a
// millisecond here, and the owner has its own work to get on with.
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

  // Starts up to `n` threads running `trabajar`, the first one here. When the system refuses the
  // first, none runs and empty() stays true: the owner does the work itself. One refused later
  // leaves fewer workers, which take the same work.
  void lanzar(unsigned n, std::function<void()> trabajar) {
    if (n == 0) return;
    trabajar_ = std::move(trabajar);
    std::thread primero;
    try {
      primero = std::thread([this, n] {
        lanzar_resto(n - 1);
        trabajar_();
      });
    } catch (const std::system_error&) {
      return;
    }
    {
      std::lock_guard<std::mutex> l(m_);
      hilos_.push_back(std::move(primero));
    }
    hay_hilos_ = true;
  }
  // No worker was started: called on the owner's thread only.
  bool empty() const { return !hay_hilos_; }
  // No more work will come: the workers end now, each as soon as it is idle, while the owner
  // goes on; they are joined when this goes.
  void despedir() {
    {
      std::lock_guard<std::mutex> l(m_);
      detener_ = true;
    }
    cv_.notify_all();
  }

 private:
  // On the first worker. Each thread is started outside the owner's lock, which the workers and
  // the owner take often, and kept under it; one started after parar() began is joined there too.
  void lanzar_resto(unsigned resto) {
    for (unsigned i = 0; i < resto; ++i) {
      {
        std::lock_guard<std::mutex> l(m_);
        if (detener_) return;
      }
      std::thread otro;
      try {
        otro = std::thread([this] { trabajar_(); });
      } catch (const std::system_error&) {
        return;
      }
      std::lock_guard<std::mutex> l(m_);
      hilos_.push_back(std::move(otro));
    }
  }

  void parar() {
    {
      std::lock_guard<std::mutex> l(m_);
      detener_ = true;
    }
    cv_.notify_all();
    // The first worker may still be starting others: join until none is left.
    for (;;) {
      std::vector<std::thread> unir;
      {
        std::lock_guard<std::mutex> l(m_);
        unir.swap(hilos_);
      }
      if (unir.empty()) break;
      for (auto& h : unir) h.join();
    }
  }

  std::mutex& m_;
  std::condition_variable& cv_;
  bool& detener_;
  std::function<void()> trabajar_;
  std::vector<std::thread> hilos_;  // under m_
  bool hay_hilos_ = false;
};

}  // namespace nucleo::detalle
