#include "nucleo/lector_csv.hpp"

#include <absl/container/flat_hash_set.h>

#include <array>

#include "nucleo/utf8.hpp"
#include "perfilador.hpp"

namespace nucleo {
namespace {

constexpr unsigned char kComilla = '"';
constexpr unsigned char kLf = '\n';
constexpr unsigned char kCr = '\r';

// Bytes that stop a run of ordinary field content.
struct Especiales {
  std::array<bool, 256> fuera{};    // outside quotes: separator, quote, LF, CR
  std::array<bool, 256> dentro{};   // inside quotes: quote, CR

  explicit Especiales(unsigned char separador) {
    fuera[separador] = fuera[kComilla] = fuera[kLf] = fuera[kCr] = true;
    dentro[kComilla] = dentro[kCr] = true;
  }
};

const Especiales& especiales_de(unsigned char separador) {
  static const Especiales coma(','), punto_y_coma(';'), tabulador('\t'), barra('|');
  switch (separador) {
    case ';': return punto_y_coma;
    case '\t': return tabulador;
    case '|': return barra;
    default: return coma;
  }
}

}  // namespace

std::string texto_fila_con_mas_campos(std::uint64_t registro, std::uint64_t campos,
                                      std::uint64_t nombres) {
  return "La fila " + std::to_string(registro) + " del CSV tiene más campos que la cabecera (" +
         std::to_string(campos) + " frente a " + std::to_string(nombres) + ").";
}

LectorCsv::LectorCsv(char separador, std::uint64_t muestra_max, unsigned hilos_de_perfil)
    : separador_(static_cast<unsigned char>(separador)),
      muestra_max_(muestra_max),
      hilos_de_perfil_(hilos_de_perfil) {}

LectorCsv::~LectorCsv() = default;

std::string_view LectorCsv::campo(std::size_t i) const {
  const std::size_t inicio = i == 0 ? inicio_registro_ : fines_[i - 1];
  return std::string_view(registro_).substr(inicio, fines_[i] - inicio);
}

void LectorCsv::cerrar_campo() {
  const std::size_t inicio = fines_.empty() ? inicio_registro_ : fines_.back();
  const std::string_view bytes = std::string_view(registro_).substr(inicio);
  if (!es_utf8_valido(bytes)) {
    const std::string crudo(bytes);
    registro_.resize(inicio);
    anexar_utf8_reparado(registro_, crudo);
  }
  fines_.push_back(registro_.size());
}

void LectorCsv::empujar_caracter(unsigned char b) {
  if (error_) {
    return;
  }
  if (comilla_pendiente_) {
    comilla_pendiente_ = false;
    if (b == kComilla) {
      registro_.push_back('"');
      return;
    }
    en_comillas_ = false;
  } else if (en_comillas_) {
    if (b == kComilla) {
      comilla_pendiente_ = true;
    } else {
      registro_.push_back(static_cast<char>(b));
    }
    return;
  } else if (b == kComilla) {
    en_comillas_ = true;
    return;
  }
  if (b == separador_) {
    cerrar_campo();
  } else if (b == kLf) {
    cerrar_campo();
    procesar_fila();
  } else {
    registro_.push_back(static_cast<char>(b));
  }
}

void LectorCsv::empujar_bloque(std::span<const unsigned char> bytes, bool& cr_previo) {
  const unsigned char* p = bytes.data();
  const std::size_t n = bytes.size();
  const Especiales& esp = especiales_de(separador_);
  std::size_t i = 0;
  while (i < n && !error_) {
    if (cr_previo) {
      cr_previo = false;
      if (p[i] == kLf) {
        ++i;
        continue;
      }
    }
    if (comilla_pendiente_) {
      unsigned char b = p[i++];
      if (b == kCr) {
        b = kLf;
        cr_previo = true;
      }
      empujar_caracter(b);
      continue;
    }
    // Take the run of ordinary bytes in one append, then handle the byte that stopped it.
    const auto& tabla = en_comillas_ ? esp.dentro : esp.fuera;
    std::size_t j = i;
    while (j < n && !tabla[p[j]]) {
      ++j;
    }
    if (j > i) {
      registro_.append(reinterpret_cast<const char*>(p + i), j - i);
      i = j;
      if (i == n) {
        break;
      }
    }
    unsigned char b = p[i++];
    if (b == kCr) {
      b = kLf;
      cr_previo = true;
    }
    empujar_caracter(b);
  }
}

void LectorCsv::procesar_fila() {
  ++registro_numero_;
  bool conservar = false;
  if (!cabecera_vista_) {
    procesar_cabecera();
  } else {
    conservar = procesar_datos();
  }
  fines_.clear();
  if (conservar) {
    // The profiler's batch holds the record's bytes where they are: the next record follows.
    inicio_registro_ = registro_.size();
    perfilador_->enviar_si_lleno(registro_, inicio_registro_);
  } else {
    registro_.resize(inicio_registro_);
  }
}

void LectorCsv::procesar_cabecera() {
  nombres_.clear();
  nombres_.reserve(fines_.size());
  for (std::size_t i = 0; i < fines_.size(); ++i) {
    const std::string_view nombre = recortar_espacios(campo(i));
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
  muestra_.assign(nombres_.size(), ValoresDeMuestra{});
  valores_.reserve(nombres_.size());
  celdas_.resize(nombres_.size());
  perfilador_ = std::make_unique<detalle::Perfilador>(columnas_, hilos_de_perfil_);
  cabecera_vista_ = true;
}

bool LectorCsv::procesar_datos() {
  const std::size_t campos = fines_.size();
  valores_.clear();
  bool en_blanco = true;
  for (std::size_t i = 0; i < campos; ++i) {
    const std::string_view v = recortar_espacios(campo(i));
    en_blanco = en_blanco && v.empty();
    valores_.push_back(v);
  }
  if (en_blanco) {
    return false;
  }
  const std::size_t columnas = nombres_.size();
  if (campos > columnas) {
    error_ = texto_fila_con_mas_campos(registro_numero_, campos, columnas);
    return false;
  }
  ++filas_;
  const bool a_muestra = filas_muestra_ < muestra_max_;
  for (std::size_t c = 0; c < columnas; ++c) {
    const std::string_view v = c < campos ? valores_[c] : std::string_view();
    celdas_[c] = c < campos ? detalle::Celda{static_cast<std::size_t>(v.data() - registro_.data()), v.size()}
                            : detalle::Celda{0, 0};
    if (a_muestra) {
      muestra_[c].agregar(v);
    }
  }
  if (a_muestra) {
    ++filas_muestra_;
  }
  return perfilador_->anotar_fila(registro_, celdas_);
}

zavel::Resultado<TablaLeida> leer_csv(LectorCsv&& lector, char separador, std::uint64_t bytes,
                                      std::uint64_t ms) {
  if (lector.en_comillas_ && !lector.comilla_pendiente_) {
    return zavel::fallo(std::string(kTerminaEntreComillas));
  }
  if (!lector.error_ && (!lector.fines_.empty() || lector.registro_.size() > lector.inicio_registro_)) {
    lector.cerrar_campo();
    lector.procesar_fila();
  }
  if (lector.error_) {
    return zavel::fallo(std::move(*lector.error_));
  }
  if (!lector.cabecera_vista_) {
    return zavel::fallo(std::string(kArchivoVacio));
  }
  lector.perfilador_->terminar(lector.registro_);
  TablaLeida t;
  t.separador = std::string(1, separador);
  t.filas = lector.filas_;
  t.filas_muestra = lector.filas_muestra_;
  t.muestreada = t.filas_muestra < t.filas;
  t.columnas.reserve(lector.nombres_.size());
  t.perfil.reserve(lector.nombres_.size());
  for (std::size_t c = 0; c < lector.nombres_.size(); ++c) {
    t.columnas.push_back(ColumnaDeMuestra{lector.nombres_[c], std::move(lector.muestra_[c])});
    t.perfil.push_back(terminar_perfil(lector.columnas_[c]));
  }
  t.bytes = bytes;
  t.ms = ms;
  return t;
}

}  // namespace nucleo
