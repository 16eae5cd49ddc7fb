#include "tokenizador.hpp"

#include "nucleo/utf8.hpp"

namespace nucleo::detalle {
namespace {

using E = Estado;
using A = Accion;

using Fila = std::array<Paso, kClases>;

// Columns: other byte, separator, double quote, LF, CR.
constexpr Fila kFuera = {{{E::fuera, A::anexar},
                          {E::fuera, A::cerrar_campo},
                          {E::dentro, A::ninguna},
                          {E::fuera, A::cerrar_registro},
                          {E::fuera_tras_cr, A::cerrar_registro}}};
constexpr Fila kDentro = {{{E::dentro, A::anexar},
                           {E::dentro, A::anexar},
                           {E::comilla, A::ninguna},
                           {E::dentro, A::anexar},
                           {E::dentro_tras_cr, A::anexar_lf}}};

// A row with one class of byte stepping elsewhere.
constexpr Fila con(Fila fila, Clase clase, Paso paso) {
  fila[static_cast<std::size_t>(clase)] = paso;
  return fila;
}

// Right after a CR: as `fila`, but the LF of a CR LF pair is dropped.
constexpr Fila tras_cr(const Fila& fila) {
  return con(fila, Clase::lf, {fila[static_cast<std::size_t>(Clase::lf)].siguiente, A::ninguna});
}

constexpr std::array<Fila, kEstados> kTransiciones = {
    kFuera,
    tras_cr(kFuera),
    kDentro,
    tras_cr(kDentro),
    // comilla: a doubled quote stays inside; anything else leaves quotes and counts as outside
    con(kFuera, Clase::comilla, {E::dentro, A::anexar_comilla}),
    // error
    Fila{{{E::error, A::ninguna},
          {E::error, A::ninguna},
          {E::error, A::ninguna},
          {E::error, A::ninguna},
          {E::error, A::ninguna}}},
};

}  // namespace

const std::array<std::array<Paso, kClases>, kEstados>& transiciones() { return kTransiciones; }

bool empieza_con_bom(std::span<const unsigned char> b) {
  return b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}

Tokenizador::Tokenizador(unsigned char separador) : separador_(separador) {
  clases_.fill(Clase::otro);
  clases_[separador] = Clase::separador;
  clases_['"'] = Clase::comilla;
  clases_['\n'] = Clase::lf;
  clases_['\r'] = Clase::cr;
  for (std::size_t b = 0; b < 256; ++b) {
    const Clase c = clases_[b];
    texto_fuera_[b] = c == Clase::otro;
    texto_dentro_[b] = c == Clase::otro || c == Clase::separador || c == Clase::lf;
  }
}

void Tokenizador::reparar_campo(std::size_t inicio) {
  const std::string_view crudo(bytes_.data() + inicio, usado_ - inicio);
  if (es_utf8_valido(crudo)) return;
  const std::string reparado = utf8_reparado(crudo);
  bytes_.resize(inicio);
  bytes_.append(reparado);
  usado_ = bytes_.size();
  asegurar(resto_);
}

void Tokenizador::revisar_entrada(std::span<const unsigned char> entrada) {
  cola_dudosa_ = false;
  entrada_dudosa_ = !validador_.revisar(
      std::string_view(reinterpret_cast<const char*>(entrada.data()), entrada.size()));
}

void Tokenizador::fin_de_entrada() {
  // What this piece put in the open field is checked with it when it ends.
  if (entrada_dudosa_) revisar_antes_de_ = usado_;
  entrada_dudosa_ = false;
  cola_dudosa_ = validador_.pendiente();
}

BytesDeLote Tokenizador::tomar_bytes(BytesDeLote nuevo) {
  BytesDeLote tomados = std::move(bytes_);
  bytes_ = std::move(nuevo);
  // The open record goes to the front of the new buffer. A used buffer keeps its length (its
  // bytes are scratch): growing it again would write zeros over every byte of it first.
  const std::size_t abierto = usado_ - inicio_registro_;
  usado_ = 0;
  asegurar(abierto + resto_);
  if (abierto > 0) std::memcpy(bytes_.data(), tomados.data() + inicio_registro_, abierto);
  usado_ = abierto;
  for (auto& f : fines_) f -= inicio_registro_;
  revisar_antes_de_ =
      revisar_antes_de_ > inicio_registro_ ? revisar_antes_de_ - inicio_registro_ : 0;
  tomados.resize(inicio_registro_);
  inicio_registro_ = 0;
  return tomados;
}

}  // namespace nucleo::detalle
