#include "perfilador.hpp"

#include <algorithm>

namespace nucleo::detalle {
namespace {

constexpr std::size_t kLotesEnVuelo = 6;  // bounds the memory a slow column can hold up

// One column of a batch: the values to its accumulator, the first ones to its sample too. Each
// column is with one thread at a time, so the sample's columns are built in parallel.
void aplicar(AcumuladorDeColumna& a, ValoresDeMuestra& muestra, const FilasDeDatos& filas,
             std::size_t columnas, std::size_t c) {
  const Celda* celda = filas.celdas.data() + c;
  for (std::size_t f = 0; f < filas.filas_de_muestra; ++f) {
    muestra.agregar(filas.texto(celda[f * columnas]));
  }
  // The distinct set's slot of a text is fetched this many rows ahead of its probe.
  constexpr std::size_t kAdelanto = 8;
  ConjuntoDeTextos::Clave claves[kAdelanto]{};
  const auto texto = [&](std::size_t f) { return filas.texto(celda[f * columnas]); };
  const std::size_t n = filas.filas;
  const auto anticipar = [&](std::size_t f) {
    if (f < n && a.unicos_exactos) {
      claves[f % kAdelanto] = a.unicos.clave(texto(f));
      a.unicos.anticipar(claves[f % kAdelanto]);
    }
  };
  for (std::size_t f = 0; f < kAdelanto; ++f) anticipar(f);
  for (std::size_t f = 0; f < n; ++f) {
    // The key is only read while the set is exact, and it was worked out while it was.
    const ConjuntoDeTextos::Clave k = claves[f % kAdelanto];
    anticipar(f + kAdelanto);
    anotar_valor(a, texto(f), k);
  }
}

}  // namespace

Perfilador::Perfilador(std::vector<AcumuladorDeColumna>& columnas,
                       std::vector<ValoresDeMuestra>& muestra, unsigned hilos,
                       ReservaDeFilas& reserva)
    : columnas_(columnas),
      muestra_(muestra),
      reserva_(reserva),
      siguiente_(columnas.size(), 0),
      ocupada_(columnas.size(), false),
      en_el_primero_(columnas.size()) {
  // With no thread to spare, the caller's thread profiles.
  hilos_.lanzar(static_cast<unsigned>(std::min<std::size_t>(hilos, columnas.size())),
                [this] { trabajar(); });
}

Perfilador::~Perfilador() = default;

void Perfilador::anotar(FilasDeDatos&& filas) {
  if (filas.filas == 0) return;
  ++enviados_;
  if (hilos_.empty()) {
    for (std::size_t c = 0; c < columnas_.size(); ++c) {
      aplicar(columnas_[c], muestra_[c], filas, columnas_.size(), c);
    }
    reserva_.devolver(std::move(filas));
    return;
  }
  auto lote = std::make_shared<FilasDeDatos>(std::move(filas));
  {
    std::unique_lock<std::mutex> l(m_);
    hay_sitio_.wait(l, [&] { return cola_.size() < kLotesEnVuelo; });
    cola_.push_back(std::move(lote));
  }
  hay_trabajo_.notify_all();
}

void Perfilador::esperar(std::uint64_t lotes) {
  if (hilos_.empty()) return;
  std::unique_lock<std::mutex> l(m_);
  hay_sitio_.wait(l, [&] { return primero_ >= lotes; });
}

void Perfilador::terminar() {
  if (hilos_.empty()) return;
  {
    std::unique_lock<std::mutex> l(m_);
    hay_sitio_.wait(l, [&] { return cola_.empty(); });
  }
  hilos_.despedir();
}

void Perfilador::trabajar() {
  const std::size_t ncol = columnas_.size();
  std::vector<std::shared_ptr<FilasDeDatos>> lotes;
  std::vector<std::shared_ptr<FilasDeDatos>> hechos;
  std::unique_lock<std::mutex> l(m_);
  for (;;) {
    // The next free column, from where the last pick stopped, that has a batch to take; and
    // whether another one is free. A run from a cursor, not a search for the one furthest behind:
    // with tens of thousands of columns a full search at each pick costs the square of them per
    // batch. No column falls far behind either way: the queue holds a few batches at most.
    std::size_t elegida = ncol;
    bool otra_libre = false;
    hay_trabajo_.wait(l, [&] {
      if (detener_) return true;
      elegida = ncol;
      otra_libre = false;
      const std::uint64_t fin = primero_ + cola_.size();
      for (std::size_t i = 0; i < ncol; ++i) {
        const std::size_t c = cursor_ + i < ncol ? cursor_ + i : cursor_ + i - ncol;
        if (!ocupada_[c] && siguiente_[c] < fin) {
          if (elegida != ncol) {
            otra_libre = true;
            break;
          }
          elegida = c;
        }
      }
      return elegida != ncol;
    });
    if (detener_) return;
    const std::size_t c = elegida;
    ocupada_[c] = true;
    cursor_ = c + 1 < ncol ? c + 1 : 0;
    // One more worker for the rest, which wakes the next in turn: waking them all at each column
    // done costs more than the work of a small batch.
    if (otra_libre) hay_trabajo_.notify_one();
    lotes.assign(cola_.begin() + static_cast<std::ptrdiff_t>(siguiente_[c] - primero_),
                 cola_.end());
    l.unlock();
    for (const auto& lote : lotes) {
      aplicar(columnas_[c], muestra_[c], *lote, ncol, c);
    }
    const std::size_t tomados = lotes.size();
    lotes.clear();  // still queued: nothing is freed here
    l.lock();
    ocupada_[c] = false;
    if (siguiente_[c] == primero_ && tomados > 0) --en_el_primero_;
    siguiente_[c] += tomados;
    // The first batch goes once no column still lacks it; the columns that lack the next one are
    // counted once per batch, not at each column done.
    while (en_el_primero_ == 0 && !cola_.empty()) {
      hechos.push_back(std::move(cola_.front()));
      cola_.pop_front();
      ++primero_;
      en_el_primero_ =
          static_cast<std::size_t>(std::count(siguiente_.begin(), siguiente_.end(), primero_));
    }
    if (!hechos.empty()) {
      hay_sitio_.notify_all();
      l.unlock();
      for (auto& h : hechos) {
        // No worker holds it any more: every column is past it.
        if (h.use_count() == 1) reserva_.devolver(std::move(*h));
      }
      hechos.clear();
      l.lock();
    }
    // This worker looks for its next column at once, and wakes another if more are free.
  }
}

}  // namespace nucleo::detalle
