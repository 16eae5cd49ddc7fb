#include "perfilador.hpp"

#include <algorithm>
#include <system_error>

namespace nucleo::detalle {
namespace {

constexpr std::size_t kBytesPorLote = 1 << 20;
constexpr std::size_t kFilasPorLote = 16'384;
constexpr std::size_t kCeldasPorLote = 262'144;  // wide files of tiny cells
constexpr std::size_t kLotesEnVuelo = 4;  // bounds the memory a slow worker can hold up

}  // namespace

Perfilador::Perfilador(std::vector<AcumuladorDeColumna>& columnas, unsigned hilos)
    : columnas_(columnas) {
  hilos = std::min<std::size_t>(hilos, columnas.size());
  if (hilos == 0) return;
  siguiente_.assign(hilos, 0);
  try {
    for (unsigned i = 0; i < hilos; ++i) {
      hilos_.emplace_back([this, i] { trabajar(i); });
    }
  } catch (const std::system_error&) {
    // No thread to spare: stop the ones started and profile on the reading thread.
    {
      std::lock_guard<std::mutex> l(m_);
      detener_ = true;
    }
    hay_trabajo_.notify_all();
    for (auto& h : hilos_) h.join();
    hilos_.clear();
    detener_ = false;
    return;
  }
  lote_ = std::make_unique<Lote>();
}

Perfilador::~Perfilador() {
  {
    std::lock_guard<std::mutex> l(m_);
    detener_ = true;
  }
  hay_trabajo_.notify_all();
  for (auto& h : hilos_) h.join();
}

bool Perfilador::anotar_fila(std::string_view bytes, std::span<const Celda> celdas) {
  if (hilos_.empty()) {
    for (std::size_t c = 0; c < celdas.size(); ++c) {
      anotar_valor(columnas_[c], std::string_view(bytes.data() + celdas[c].inicio, celdas[c].largo));
    }
    return false;
  }
  lote_->celdas.insert(lote_->celdas.end(), celdas.begin(), celdas.end());
  ++lote_->filas;
  return true;
}

void Perfilador::enviar_si_lleno(std::string& bytes, std::size_t& inicio) {
  if (bytes.size() >= kBytesPorLote || lote_->filas >= kFilasPorLote ||
      lote_->celdas.size() >= kCeldasPorLote) {
    enviar(bytes);
    inicio = 0;
  }
}

void Perfilador::enviar(std::string& bytes) {
  if (lote_->filas == 0) return;
  lote_->bytes = std::move(bytes);
  bytes = std::string();
  bytes.reserve(kBytesPorLote + kBytesPorLote / 4);
  std::shared_ptr<const Lote> lote(std::move(lote_));
  {
    std::unique_lock<std::mutex> l(m_);
    hay_sitio_.wait(l, [&] { return cola_.size() < kLotesEnVuelo; });
    cola_.push_back(std::move(lote));
  }
  hay_trabajo_.notify_all();
  lote_ = std::make_unique<Lote>();
}

void Perfilador::terminar(std::string& bytes) {
  if (hilos_.empty()) return;
  enviar(bytes);
  std::unique_lock<std::mutex> l(m_);
  hay_sitio_.wait(l, [&] { return cola_.empty(); });
}

void Perfilador::trabajar(unsigned yo) {
  const std::size_t paso = siguiente_.size();
  const std::size_t ncol = columnas_.size();
  for (;;) {
    std::shared_ptr<const Lote> lote;
    {
      std::unique_lock<std::mutex> l(m_);
      hay_trabajo_.wait(l, [&] { return detener_ || siguiente_[yo] < primero_ + cola_.size(); });
      if (detener_) return;
      lote = cola_[siguiente_[yo] - primero_];
    }
    // Column by column, so each accumulator and its set stay warm in this core's cache.
    for (std::size_t c = yo; c < ncol; c += paso) {
      AcumuladorDeColumna& a = columnas_[c];
      const Celda* celda = lote->celdas.data() + c;
      const char* bytes = lote->bytes.data();
      for (std::size_t f = 0; f < lote->filas; ++f, celda += ncol) {
        anotar_valor(a, std::string_view(bytes + celda->inicio, celda->largo));
      }
    }
    {
      std::lock_guard<std::mutex> l(m_);
      ++siguiente_[yo];
      const std::uint64_t minimo = *std::min_element(siguiente_.begin(), siguiente_.end());
      while (!cola_.empty() && primero_ < minimo) {
        cola_.pop_front();
        ++primero_;
      }
    }
    hay_sitio_.notify_all();
  }
}

}  // namespace nucleo::detalle
