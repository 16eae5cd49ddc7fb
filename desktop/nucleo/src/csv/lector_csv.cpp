#include "nucleo/lector_csv.hpp"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "filas_de_datos.hpp"
#include "lib/escritor_json.hpp"
#include "perfilador.hpp"
#include "plataforma/paginas_grandes.hpp"
#include "tokenizador.hpp"

namespace nucleo {
namespace {

// Rows are handed to the profiler in batches of about this size.
constexpr std::size_t kBytesPorLote = 1 << 20;
constexpr std::size_t kFilasPorLote = 16'384;

}  // namespace

ValoresDeMuestra::ValoresDeMuestra(ValoresDeMuestra&& o) noexcept
    : datos_(std::exchange(o.datos_, nullptr)),
      usado_(std::exchange(o.usado_, 0)),
      capacidad_(std::exchange(o.capacidad_, 0)),
      cuenta_(std::exchange(o.cuenta_, 0)),
      compartidos_(std::exchange(o.compartidos_, false)) {}

ValoresDeMuestra& ValoresDeMuestra::operator=(ValoresDeMuestra&& o) noexcept {
  if (this != &o) {
    ValoresDeMuestra viejos(std::move(*this));
    datos_ = std::exchange(o.datos_, nullptr);
    usado_ = std::exchange(o.usado_, 0);
    capacidad_ = std::exchange(o.capacidad_, 0);
    cuenta_ = std::exchange(o.cuenta_, 0);
    compartidos_ = std::exchange(o.compartidos_, false);
  }
  return *this;
}

ValoresDeMuestra::~ValoresDeMuestra() { liberar(); }

void ValoresDeMuestra::liberar() noexcept {
  if (datos_ == nullptr) return;
  if (compartidos_) {
    plataforma::soltar_de_paginas_compartidas(datos_);
  } else {
    plataforma::AsignadorDePaginasGrandes<char>().deallocate(datos_, capacidad_);
  }
}

void ValoresDeMuestra::llevar_a(std::size_t capacidad) {
  // A block of a quarter of a large page or more is a mapping of its own in large pages: its
  // first touch costs a fault per 2 MiB instead of one per 4 KiB.
  char* nuevos = plataforma::AsignadorDePaginasGrandes<char>().allocate(capacidad);
  if (usado_ > 0) std::memcpy(nuevos, datos_, usado_);
  liberar();
  datos_ = nuevos;
  capacidad_ = capacidad;
  compartidos_ = false;
}

void ValoresDeMuestra::reservar(std::size_t bytes) {
  if (bytes <= capacidad_) return;
  // The room foreseen for a column, taken before a byte is written: beside the other columns'
  // in large pages they share, as most columns end inside a large page that would otherwise be
  // cleared whole for a few of their bytes.
  constexpr std::size_t kCompartidoMax = std::size_t{16} << 20;
  if (datos_ == nullptr && bytes >= plataforma::kPaginaGrande / 4 && bytes <= kCompartidoMax) {
    datos_ = static_cast<char*>(plataforma::tomar_de_paginas_compartidas(bytes));
    capacidad_ = bytes;
    compartidos_ = true;
    return;
  }
  llevar_a(bytes);
}

void ValoresDeMuestra::agregar(std::string_view valor) {
  // Most cells need no escape: a copy between quotes, written in place.
  const bool escapar = detalle::necesita_escape(valor);
  const std::size_t largo = (escapar ? detalle::largo_de_cadena_json(valor) : valor.size() + 2) + 1;
  if (capacidad_ - usado_ < largo) {
    llevar_a(std::max(usado_ + largo, capacidad_ + capacidad_ / 2 + 256));
  }
  char* d = datos_ + usado_;
  if (cuenta_ > 0) *d++ = ',';
  d = escapar ? detalle::escribir_cadena_json(d, valor) : detalle::escribir_sin_escape(d, valor);
  usado_ = static_cast<std::size_t>(d - datos_);
  ++cuenta_;
}

std::vector<std::string> ValoresDeMuestra::textos() const {
  std::string lista;
  lista.reserve(usado_ + 2);
  lista.append("[").append(json()).append("]");
  return nlohmann::json::parse(lista).get<std::vector<std::string>>();
}

std::string texto_fila_con_mas_campos(std::uint64_t registro, std::uint64_t campos,
                                      std::uint64_t nombres) {
  return "La fila " + std::to_string(registro) + " del CSV tiene más campos que la cabecera (" +
         std::to_string(campos) + " frente a " + std::to_string(nombres) + ").";
}

LectorCsv::LectorCsv(char separador, std::uint64_t muestra_max, unsigned hilos_de_perfil)
    : separador_(static_cast<unsigned char>(separador)),
      muestra_max_(muestra_max),
      hilos_de_perfil_(hilos_de_perfil),
      reserva_(std::make_unique<detalle::ReservaDeFilas>()),
      tokenizador_(std::make_unique<detalle::Tokenizador>(separador_)),
      pendientes_(std::make_unique<detalle::FilasDeDatos>()) {}

LectorCsv::~LectorCsv() = default;

void LectorCsv::empujar_caracter(unsigned char b) {
  const unsigned char uno[1] = {b};
  empujar_bloque(uno);
}

void LectorCsv::empujar_bloque(std::span<const unsigned char> bytes) {
  const std::uint64_t base = consumidos_;
  tokenizador_->empujar(bytes, [&](std::size_t i) { fin_de_registro(base + i); });
  consumidos_ += bytes.size();
  pasar_filas();
}

std::size_t LectorCsv::bytes_retenidos() const { return tokenizador_->bytes().size(); }

const std::vector<ValoresDeMuestra>& LectorCsv::muestra() const {
  if (perfilador_) perfilador_->esperar(lotes_de_muestra_);
  return muestra_;
}

std::vector<ValoresDeMuestra>& LectorCsv::muestra() {
  if (perfilador_) perfilador_->esperar(lotes_de_muestra_);
  return muestra_;
}

bool LectorCsv::en_limite() const {
  return cabecera_vista_ && !error_ && tokenizador_->en_limite();
}

std::size_t LectorCsv::empujar_hasta_limite(std::span<const unsigned char> bytes) {
  // A limit can only follow a record end; byte by byte, as this runs once per line at most
  // outside of a rare fallback.
  std::size_t i = 0;
  while (i < bytes.size() && !error_ && !en_limite()) {
    empujar_bloque(bytes.subspan(i, 1));
    ++i;
  }
  return i;
}

void LectorCsv::fallar(std::string error, std::uint64_t fin) {
  error_ = std::move(error);
  fin_del_error_ = fin;
  fila_del_error_ = registro_numero_;
  tokenizador_->detener();
}

zavel::Error LectorCsv::error_registrado() const {
  return zavel::Error{*error_, zavel::Clase::datos_invalidos,
                      zavel::Posicion{fila_del_error_, fin_del_error_}};
}

void LectorCsv::fin_de_registro(std::uint64_t fin) {
  ++registro_numero_;
  if (!cabecera_vista_) {
    procesar_cabecera();
    tokenizador_->descartar_registro();
    if (error_) fallar(std::move(*error_), fin);
    return;
  }
  const std::size_t campos = tokenizador_->campos();
  switch (detalle::anotar_fila(*tokenizador_, nombres_.size(), *pendientes_, fin)) {
    case detalle::Fila::en_blanco:
      break;
    case detalle::Fila::demasiados_campos:
      fallar(texto_fila_con_mas_campos(registro_numero_, campos, nombres_.size()), fin);
      break;
    case detalle::Fila::anotada:
      if (pendientes_->filas >= kFilasPorLote || tokenizador_->bytes().size() >= kBytesPorLote) {
        pasar_filas();
      }
      break;
  }
}

void LectorCsv::procesar_cabecera() {
  nombres_.clear();
  nombres_.reserve(tokenizador_->campos());
  for (std::size_t i = 0; i < tokenizador_->campos(); ++i) {
    const std::string_view nombre = recortar_espacios(tokenizador_->campo(i));
    nombres_.emplace_back(nombre.empty() ? "columna_" + std::to_string(i + 1)
                                         : std::string(nombre));
  }
  absl::flat_hash_set<std::string_view> vistos;
  for (const auto& nombre : nombres_) {
    if (!vistos.insert(nombre).second) {
      error_ = std::string(kCabeceraDuplicada);
      return;
    }
  }
  columnas_.clear();
  columnas_.reserve(nombres_.size());
  for (const auto& nombre : nombres_) {
    columnas_.push_back(nueva_columna(nombre));
  }
  muestra_.clear();
  muestra_.resize(nombres_.size());
  perfilador_ =
      std::make_unique<detalle::Perfilador>(columnas_, muestra_, hilos_de_perfil_, *reserva_);
  cabecera_vista_ = true;
}

void LectorCsv::pasar_filas() {
  if (pendientes_->filas == 0) return;
  detalle::FilasDeDatos siguientes = reserva_->tomar();
  siguientes.bytes.reserve(kBytesPorLote + kBytesPorLote / 4);
  pendientes_->bytes = tokenizador_->tomar_bytes(std::move(siguientes.bytes));
  incorporar_filas(std::move(*pendientes_));
  *pendientes_ = std::move(siguientes);
}

void LectorCsv::incorporar_filas(detalle::FilasDeDatos&& filas) {
  filas_ += filas.filas;
  if (filas_muestra_ < muestra_max_) {
    const std::size_t columnas = nombres_.size();
    const std::size_t k = static_cast<std::size_t>(
        std::min<std::uint64_t>(filas.filas, muestra_max_ - filas_muestra_));
    if (filas_muestra_ == 0 && k > 0) {
      // Room for the whole sample at the first batch's sizes (a fifth more): growing copies it
      // all each time. Untouched room costs no memory. Bounded, for files of thousands of
      // columns or of huge cells.
      const std::size_t previstas = static_cast<std::size_t>(
          std::min<std::uint64_t>(muestra_max_, std::max<std::uint64_t>(k, 50'000'000 / columnas)));
      const std::size_t bytes_max = (std::size_t{256} << 20) / columnas;
      for (std::size_t c = 0; c < columnas; ++c) {
        // Quotes and a comma around each value; escapes are rare.
        std::size_t bytes = 0;
        for (std::size_t f = 0; f < k; ++f) bytes += filas.celda(f, columnas, c).size() + 3;
        const double estimados = static_cast<double>(bytes) * 1.2 * static_cast<double>(previstas) /
                                 static_cast<double>(k);
        muestra_[c].reservar(
            static_cast<std::size_t>(std::min(estimados, static_cast<double>(bytes_max))));
      }
    }
    // The profiler writes them, column by column.
    filas.filas_de_muestra = k;
    if (k > 0) lotes_de_muestra_ = perfilador_->enviados() + 1;
    filas_muestra_ += k;
    if (k > 0 && filas_muestra_ == muestra_max_) {
      fin_de_muestra_ = filas.fines[k - 1];
    }
  }
  perfilador_->anotar(std::move(filas));
}

void LectorCsv::incorporar(detalle::TrozoLeido&& trozo) {
  if (error_) return;
  // The rows before a refused one count as they would have, the sample among them.
  incorporar_filas(std::move(trozo.filas));
  if (trozo.fallo) {
    registro_numero_ += trozo.fallo->registro;
    fallar(texto_fila_con_mas_campos(registro_numero_, trozo.fallo->campos, nombres_.size()),
           trozo.fallo->fin);
    return;
  }
  registro_numero_ += trozo.registros;
  consumidos_ += trozo.largo;
}

zavel::Resultado<TablaLeida> LectorCsv::terminar(char separador, std::uint64_t bytes,
                                                 std::uint64_t ms) && {
  const detalle::Estado estado = tokenizador_->estado();
  if (estado == detalle::Estado::dentro || estado == detalle::Estado::dentro_tras_cr) {
    // The record still open at the end of the input.
    return zavel::Error{std::string(kTerminaEntreComillas), zavel::Clase::datos_invalidos,
                        zavel::Posicion{registro_numero_ + 1, consumidos_}};
  }
  if (!error_ && tokenizador_->registro_abierto()) {
    // A last record without a final line break.
    tokenizador_->cerrar_campo();
    fin_de_registro(consumidos_);
    pasar_filas();
  }
  if (error_) {
    return error_registrado();
  }
  if (!cabecera_vista_) {
    return zavel::fallo(std::string(kArchivoVacio), zavel::Clase::datos_invalidos);
  }
  perfilador_->terminar();
  TablaLeida t;
  t.separador = std::string(1, separador);
  t.filas = filas_;
  t.filas_muestra = filas_muestra_;
  t.muestreada = t.filas_muestra < t.filas;
  t.columnas.reserve(nombres_.size());
  t.perfil.reserve(nombres_.size());
  for (std::size_t c = 0; c < nombres_.size(); ++c) {
    t.columnas.push_back(ColumnaDeMuestra{nombres_[c], std::move(muestra_[c])});
    t.perfil.push_back(terminar_perfil(columnas_[c]));
  }
  t.bytes = bytes;
  t.ms = ms;
  return t;
}

zavel::Resultado<TablaLeida> leer_csv(LectorCsv&& lector, char separador, std::uint64_t bytes,
                                      std::uint64_t ms) {
  return std::move(lector).terminar(separador, bytes, ms);
}

}  // namespace nucleo
