#include "tokenizado_en_paralelo.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nucleo::detalle {
namespace {

// Only the parity matters, but a count is as cheap.
std::size_t contar_comillas(const unsigned char* p, std::size_t n) {
  std::size_t cuenta = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i comilla = _mm_set1_epi8('"');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    cuenta += static_cast<std::size_t>(
        __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comilla)))));
  }
#endif
  for (; i < n; ++i) cuenta += p[i] == '"';
  return cuenta;
}

// Stretches in flight at most, per worker: enough to keep every worker busy while the reader
// hands the oldest one on.
constexpr std::size_t kEnVueloPorHilo = 2;
// While the sample takes rows, the profiler takes about three times as long over a stretch as a
// worker, and the reader waits for it, not for them: a stretch in flight for every other worker
// keeps it fed then. Each one in flight holds a batch and a buffer, fresh memory that the first
// rows would otherwise fault in; once the sample is complete the distinct sets that reached their
// cap have given back memory to take them from.
std::size_t en_vuelo_con_muestra(unsigned hilos) { return hilos / 2 + 1; }

}  // namespace

std::size_t ultimo_corte(std::span<const unsigned char> bytes) {
  const unsigned char* p = bytes.data();
  const std::size_t n = bytes.size();
  // Quotes open and close in turn (a doubled quote closes and opens again), so a byte is outside
  // quotes exactly when an even number of quotes comes before it.
  std::size_t par = contar_comillas(p, n) & 1;
  for (std::size_t t = n; t-- > 0;) {
    const unsigned char b = p[t];
    if (b == '"') {
      par ^= 1;
      continue;
    }
    if (par != 0) continue;
    if (b == '\n') return t + 1;
    // A CR at the very end may be the first half of a CR LF: wait for the next byte.
    if (b == '\r' && t + 1 < n) return p[t + 1] == '\n' ? t + 2 : t + 1;
  }
  return 0;
}

TokenizadoEnParalelo::TokenizadoEnParalelo(LectorCsv& lector, unsigned hilos, std::size_t tramo,
                                           bool larga)
    : lector_(lector),
      reserva_(lector.reserva_de_filas()),
      tramo_(tramo),
      larga_(larga),
      en_vuelo_max_(kEnVueloPorHilo * (hilos == 0 ? 1 : hilos)),
      en_vuelo_con_muestra_(std::min(en_vuelo_max_, en_vuelo_con_muestra(hilos))),
      base_(lector.consumidos()),
      leido_hasta_(lector.consumidos()) {
  buffer_.reserve(capacidad());
  // With no thread to spare, the stretches are read on the caller's thread.
  hilos_.lanzar(hilos, [this] { trabajar(); });
}

TokenizadoEnParalelo::~TokenizadoEnParalelo() = default;

void TokenizadoEnParalelo::empujar(std::span<const unsigned char> trozo, const Hecho& hecho) {
  if (lector_.error()) return;
  fines_.push_back(base_ + buffer_.size() + trozo.size());
  tamanos_.push_back(trozo.size());
  buffer_.append(reinterpret_cast<const char*>(trozo.data()), trozo.size());
  if (buffer_.size() - hecho_ >= tramo_) despachar(hecho);
  recoger(en_vuelo(), hecho);
}

void TokenizadoEnParalelo::vaciar(const Hecho& hecho) {
  // The rest up to its last record end is read like any stretch, beside those still in flight.
  if (!lector_.error() && lector_.en_limite()) {
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data());
    const std::size_t corte =
        ultimo_corte(std::span<const unsigned char>(p + hecho_, buffer_.size() - hecho_));
    if (corte > 0) cortar(corte, true, hecho);
  }
  recoger(0, hecho);
  hilos_.despedir();
  if (lector_.error()) return;
  // What follows, a last record with no line end if any, goes to the reader itself.
  const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data());
  lector_.empujar_bloque(std::span<const unsigned char>(p + hecho_, buffer_.size() - hecho_));
  hecho_ = buffer_.size();
  leido_hasta_ = lector_.consumidos();
  informar(hecho);
}

void TokenizadoEnParalelo::despachar(const Hecho& hecho) {
  while (!lector_.error() && buffer_.size() - hecho_ >= tramo_) {
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data());
    const std::span<const unsigned char> resto(p + hecho_, buffer_.size() - hecho_);
    if (!lector_.en_limite()) {
      // The reader takes bytes itself until it stands between records (the header, and after a
      // fallback below): everything in flight must reach it first.
      recoger(0, hecho);
      if (lector_.error()) return;
      hecho_ += lector_.empujar_hasta_limite(resto);
      leido_hasta_ = lector_.consumidos();
      informar(hecho);
      continue;
    }
    const std::size_t corte = ultimo_corte(resto);
    if (corte == 0) {
      // A quoted field longer than a few stretches: keep it whole unless it grows too long, then
      // let the reader take it.
      if (resto.size() < 8 * tramo_) return;
      recoger(0, hecho);
      if (lector_.error()) return;
      lector_.empujar_bloque(resto);
      hecho_ = buffer_.size();
      leido_hasta_ = lector_.consumidos();
      informar(hecho);
      continue;
    }
    cortar(corte, false, hecho);
  }
}

void TokenizadoEnParalelo::cortar(std::size_t corte, bool ultimo, const Hecho& hecho) {
  auto tramo = std::make_shared<Tramo>();
  tramo->inicio = base_ + hecho_;
  tramo->desde = hecho_;
  tramo->largo = corte;
  tramo->separador = lector_.separador();
  tramo->columnas = lector_.columnas();
  tramo->largo_de_registro = lector_.largo_de_registro();
  tramo->bytes = std::move(buffer_);
  // After the last one only a few bytes at most are left: no room for more input is needed.
  buffer_ = ultimo ? Buffer() : buffer_nuevo();
  buffer_.append(tramo->bytes, hecho_ + corte, Buffer::npos);
  base_ = tramo->inicio + corte;
  hecho_ = 0;
  lanzar(std::move(tramo), hecho);
}

TrozoLeido TokenizadoEnParalelo::leer(const Tramo& tramo) {
  return leer_trozo(
      std::span<const unsigned char>(
          reinterpret_cast<const unsigned char*>(tramo.bytes.data()) + tramo.desde, tramo.largo),
      tramo.inicio, tramo.separador, tramo.columnas, reserva_.tomar(), tramo.largo_de_registro);
}

void TokenizadoEnParalelo::lanzar(std::shared_ptr<Tramo> tramo, const Hecho& hecho) {
  if (hilos_.empty()) {
    tramo->leido = leer(*tramo);
    tramo->listo = true;
    libres_.push_back(std::move(tramo->bytes));
    tramo->bytes = Buffer();
    en_orden_.push_back(std::move(tramo));
  } else {
    {
      std::lock_guard<std::mutex> l(m_);
      en_orden_.push_back(tramo);
      por_leer_.push_back(std::move(tramo));
    }
    hay_tramo_.notify_one();
  }
  recoger(en_vuelo(), hecho);
}

void TokenizadoEnParalelo::recoger(std::size_t quedan, const Hecho& hecho) {
  for (;;) {
    std::shared_ptr<Tramo> tramo;
    {
      std::unique_lock<std::mutex> l(m_);
      if (en_orden_.empty()) return;
      if (!en_orden_.front()->listo) {
        if (en_orden_.size() <= quedan) return;
        hay_leido_.wait(l, [&] { return en_orden_.front()->listo; });
      }
      tramo = std::move(en_orden_.front());
      en_orden_.pop_front();
    }
    lector_.incorporar(std::move(tramo->leido));
    if (lector_.error()) {
      // Nothing after the error counts: drop what is still waiting for a worker.
      std::lock_guard<std::mutex> l(m_);
      por_leer_.clear();
      en_orden_.clear();
    } else {
      leido_hasta_ = tramo->inicio + tramo->largo;
    }
    informar(hecho);
    if (lector_.error()) return;
  }
}

void TokenizadoEnParalelo::informar(const Hecho& hecho) {
  // A chunk is done when every record that ends in it reached the reader; with an error, the
  // chunks before the one where the refused record ended.
  const std::uint64_t hasta = lector_.error() ? lector_.fin_del_error() : leido_hasta_;
  while (!fines_.empty() && fines_.front() <= hasta) {
    const std::uint64_t fin = fines_.front();
    const std::size_t tam = tamanos_.front();
    fines_.pop_front();
    tamanos_.pop_front();
    const auto& muestra = lector_.fin_de_muestra();
    hecho(tam, muestra && *muestra < fin);
  }
  if (lector_.error()) {
    fines_.clear();
    tamanos_.clear();
  }
}

TokenizadoEnParalelo::Buffer TokenizadoEnParalelo::buffer_nuevo() {
  Buffer nuevo;
  {
    std::lock_guard<std::mutex> l(m_);
    if (!libres_.empty()) {
      nuevo = std::move(libres_.back());
      libres_.pop_back();
    }
  }
  nuevo.clear();
  nuevo.reserve(capacidad());
  return nuevo;
}

void TokenizadoEnParalelo::guardar_libre(Buffer&& buffer) {
  if (libres_.size() < en_vuelo_max_ + 2) libres_.push_back(std::move(buffer));
}

void TokenizadoEnParalelo::trabajar() {
  if (larga_) {
    // A buffer for the input and a batch for the rows, their memory faulted in here while the
    // reader reads its first chunks: the reader would otherwise fault in a fresh buffer for each
    // of the first stretches, on the thread that every stretch waits for, and each first stretch
    // would wait for its batch.
    // The buffer first: the reader needs one for every stretch it cuts.
    Buffer propio;
    propio.resize(capacidad());
    propio.clear();
    {
      std::lock_guard<std::mutex> l(m_);
      guardar_libre(std::move(propio));
    }
    FilasDeDatos lote = reserva_.tomar();
    lote.bytes.resize(plataforma::kMediaPaginaGrande - 1);
    lote.celdas.resize(plataforma::kMediaPaginaGrande / sizeof(Celda));
    reserva_.devolver(std::move(lote));
  }
  std::unique_lock<std::mutex> l(m_);
  for (;;) {
    hay_tramo_.wait(l, [&] { return detener_ || !por_leer_.empty(); });
    if (detener_) return;
    std::shared_ptr<Tramo> tramo = std::move(por_leer_.front());
    por_leer_.pop_front();
    l.unlock();
    TrozoLeido leido = leer(*tramo);
    l.lock();
    guardar_libre(std::move(tramo->bytes));
    tramo->bytes = Buffer();
    tramo->leido = std::move(leido);
    tramo->listo = true;
    hay_leido_.notify_all();
  }
}

}  // namespace nucleo::detalle
