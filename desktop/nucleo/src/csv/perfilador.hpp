// Feeds batches of data rows to the column accumulators, and their first rows to the sample,
// either at once on the caller's thread or on worker threads. A worker takes one column at a time,
// the next free one in turn, and applies the batches it lacks in file order: each accumulator sees
// exactly the same values in the same order, and the costly columns (many distinct texts) get the
// threads instead of a fixed share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "filas_de_datos.hpp"
#include "lib/hilos_de_trabajo.hpp"
#include "nucleo/lector_csv.hpp"
#include "nucleo/perfil.hpp"

namespace nucleo::detalle {

class Perfilador {
 public:
  // `hilos` 0 profiles on the caller's thread. The accumulators must outlive the profiler and
  // must not move.
  Perfilador(std::vector<AcumuladorDeColumna>& columnas, std::vector<ValoresDeMuestra>& muestra,
             unsigned hilos, ReservaDeFilas& reserva);
  ~Perfilador();
  Perfilador(const Perfilador&) = delete;
  Perfilador& operator=(const Perfilador&) = delete;

  // The next batch, in file order. Waits while too many are in flight.
  void anotar(FilasDeDatos&& filas);
  // Waits until every batch is in the accumulators; no batch may follow.
  void terminar();
  // Batches given so far.
  std::uint64_t enviados() const { return enviados_; }
  // Waits until the first `lotes` batches are in the accumulators and the sample.
  void esperar(std::uint64_t lotes);

 private:
  void trabajar();

  std::vector<AcumuladorDeColumna>& columnas_;
  std::vector<ValoresDeMuestra>& muestra_;
  ReservaDeFilas& reserva_;
  std::uint64_t enviados_ = 0;  // where the batches go once every column took them

  std::mutex m_;
  std::condition_variable hay_trabajo_;
  std::condition_variable hay_sitio_;
  std::deque<std::shared_ptr<FilasDeDatos>> cola_;
  std::uint64_t primero_ = 0;             // sequence number of cola_.front()
  std::vector<std::uint64_t> siguiente_;  // per column: the next batch it will take
  std::vector<bool> ocupada_;             // per column: a worker holds it
  std::size_t en_el_primero_;             // columns whose next batch is cola_.front()
  std::size_t cursor_ = 0;                // where the next pick starts looking
  bool detener_ = false;
  // Last: its workers stop before anything they use goes.
  HilosDeTrabajo hilos_{m_, hay_trabajo_, detener_};
};

}  // namespace nucleo::detalle
