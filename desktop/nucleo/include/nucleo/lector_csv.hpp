// Streaming reader of delimited text: splits bytes into records and fields, takes the first
// record as the header, profiles every data row and keeps the first rows as a sample.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/perfil.hpp"
#include "zavel/resultado.hpp"

namespace nucleo {

namespace detalle {
class Perfilador;
struct Celda;
}  // namespace detalle

inline constexpr std::string_view kArchivoVacio = "El archivo está vacío.";
inline constexpr std::string_view kTerminaEntreComillas =
    "El CSV termina dentro de un campo entrecomillado.";
inline constexpr std::string_view kCabeceraDuplicada =
    "La cabecera del CSV contiene nombres de columna duplicados.";
// "La fila {registro} del CSV tiene más campos que la cabecera ({campos} frente a {nombres})."
std::string texto_fila_con_mas_campos(std::uint64_t registro, std::uint64_t campos,
                                      std::uint64_t nombres);

// Chooses the separator from the first block of the file (BOM skipped here too).
char detectar_separador(std::span<const unsigned char> bloque);

// The kept cells of one column, packed in one buffer.
class ValoresDeMuestra {
 public:
  std::size_t size() const { return fines_.size(); }
  bool empty() const { return fines_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t inicio = i == 0 ? 0 : fines_[i - 1];
    return std::string_view(datos_).substr(inicio, fines_[i] - inicio);
  }
  void agregar(std::string_view valor) {
    datos_.append(valor);
    fines_.push_back(datos_.size());
  }

 private:
  std::string datos_;
  std::vector<std::size_t> fines_;
};

struct ColumnaDeMuestra {
  std::string nombre;
  ValoresDeMuestra valores;
};

struct TablaLeida {
  std::string separador;
  std::uint64_t filas = 0;
  std::uint64_t filas_muestra = 0;
  bool muestreada = false;
  std::vector<ColumnaDeMuestra> columnas;
  std::vector<PerfilDeColumna> perfil;
  std::uint64_t bytes = 0;
  std::uint64_t ms = 0;
};

// One per opening, used from one thread. With `hilos_de_perfil` above 0 the columns are
// profiled by that many worker threads of its own (at most one per column), joined when the
// reader ends; the results are the same as with 0, which profiles on the calling thread.
class LectorCsv {
 public:
  LectorCsv(char separador, std::uint64_t muestra_max, unsigned hilos_de_perfil = 0);
  ~LectorCsv();
  LectorCsv(const LectorCsv&) = delete;
  LectorCsv& operator=(const LectorCsv&) = delete;

  // One byte, line ends already turned into LF.
  void empujar_caracter(unsigned char byte);
  // A block of raw bytes with the line-end rule applied on the way in: CR is fed as LF and an
  // LF right after a CR is dropped. `cr_previo` carries that across blocks. The same result as
  // feeding the normalised bytes one by one through empujar_caracter.
  void empujar_bloque(std::span<const unsigned char> bytes, bool& cr_previo);

  // The first error sentence recorded, if any. Once set, every further byte is ignored.
  const std::optional<std::string>& error() const { return error_; }

  // The sample holds its cap of rows (a cap above 0): no later row joins it.
  bool muestra_completa() const { return muestra_max_ > 0 && filas_muestra_ == muestra_max_; }
  // The header's names and the kept cells so far, one entry per column; empty before the header.
  const std::vector<std::string>& nombres() const { return nombres_; }
  const std::vector<ValoresDeMuestra>& muestra() const { return muestra_; }

  friend zavel::Resultado<TablaLeida> leer_csv(LectorCsv&& lector, char separador,
                                               std::uint64_t bytes, std::uint64_t ms);

 private:
  void cerrar_campo();
  void procesar_fila();
  void procesar_cabecera();
  bool procesar_datos();  // true when the profiler keeps the record's bytes
  std::string_view campo(std::size_t i) const;

  unsigned char separador_;
  std::uint64_t muestra_max_;
  unsigned hilos_de_perfil_;
  // The current record: decoded fields packed one after another; the open field is the tail
  // after the last end.
  std::string registro_;
  std::size_t inicio_registro_ = 0;  // earlier bytes belong to the profiler's pending batch
  std::vector<std::size_t> fines_;
  bool en_comillas_ = false;
  bool comilla_pendiente_ = false;
  bool cabecera_vista_ = false;
  std::vector<std::string> nombres_;
  std::vector<AcumuladorDeColumna> columnas_;
  std::vector<ValoresDeMuestra> muestra_;
  std::uint64_t filas_muestra_ = 0;
  std::uint64_t filas_ = 0;
  std::uint64_t registro_numero_ = 0;
  std::optional<std::string> error_;
  std::vector<std::string_view> valores_;  // scratch, one per field
  std::vector<detalle::Celda> celdas_;     // scratch, one per column
  // Declared last: its workers use `columnas_` and stop before it is released.
  std::unique_ptr<detalle::Perfilador> perfilador_;
};

// End of input: completes the last record and builds the table, or gives the error sentence.
zavel::Resultado<TablaLeida> leer_csv(LectorCsv&& lector, char separador, std::uint64_t bytes,
                                      std::uint64_t ms);

// Trims Unicode White_Space at both ends of valid UTF-8 text.
std::string_view recortar_espacios(std::string_view texto);

}  // namespace nucleo
