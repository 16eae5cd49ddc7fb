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
class Tokenizador;
struct FilasDeDatos;
class ReservaDeFilas;
struct TrozoLeido;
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

// The kept cells of one column, kept as the reply writes them: JSON strings separated by commas.
// They are written once, where the profiler reads the cells, and the reply copies them whole;
// a copy of the cells beside them would cost as much memory again, and fresh memory is slow: a
// large sample is mapped apart in large pages, at the size foreseen from its first rows.
class ValoresDeMuestra {
 public:
  ValoresDeMuestra() = default;
  ValoresDeMuestra(ValoresDeMuestra&& otros) noexcept;
  ValoresDeMuestra& operator=(ValoresDeMuestra&& otros) noexcept;
  ~ValoresDeMuestra();

  std::size_t size() const { return cuenta_; }
  bool empty() const { return cuenta_ == 0; }
  // "a","b",... (valid UTF-8 in, as the reader gives).
  std::string_view json() const { return std::string_view(datos_, usado_); }
  // Room for `bytes` of JSON in all, taken once.
  void reservar(std::size_t bytes);
  void agregar(std::string_view valor);
  // The values back as texts, parsing the JSON: for checks, not for a hot path.
  std::vector<std::string> textos() const;

 private:
  void llevar_a(std::size_t capacidad);
  void liberar() noexcept;

  char* datos_ = nullptr;
  std::size_t usado_ = 0;
  std::size_t capacidad_ = 0;
  std::size_t cuenta_ = 0;
  bool compartidos_ = false;  // datos_ lies in large pages shared with other columns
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
  // A block of raw bytes, the line-end rule applied on the way in: CR is a line end and an LF
  // right after a CR is dropped, across blocks too. The same result as feeding the normalised
  // bytes one by one through empujar_caracter.
  void empujar_bloque(std::span<const unsigned char> bytes);

  // The first error sentence recorded, if any. Once set, every further byte is ignored.
  const std::optional<std::string>& error() const { return error_; }
  // That error as a value, with the record it was found in. Only once error() is set.
  zavel::Error error_registrado() const;

  // The sample holds its cap of rows (a cap above 0): no later row joins it.
  bool muestra_completa() const { return muestra_max_ > 0 && filas_muestra_ == muestra_max_; }
  // The sample still takes rows.
  bool muestra_abierta() const { return filas_muestra_ < muestra_max_; }
  // The header's names and the kept cells so far, one entry per column; empty before the header.
  const std::vector<std::string>& nombres() const { return nombres_; }
  // Waits for the profiling workers, which build the sample's columns.
  const std::vector<ValoresDeMuestra>& muestra() const;
  // The same, for a caller that takes the cells of a complete sample: no worker writes to them
  // again.
  std::vector<ValoresDeMuestra>& muestra();

  // End of input: completes the last record and builds the table, or gives the error sentence.
  zavel::Resultado<TablaLeida> terminar(char separador, std::uint64_t bytes, std::uint64_t ms) &&;

  // For a reading split into stretches read elsewhere (detalle::TokenizadoEnParalelo). Positions
  // count the bytes given to the reader.
  std::uint64_t consumidos() const { return consumidos_; }
  // Where the row that completed the sample ended, once it did.
  const std::optional<std::uint64_t>& fin_de_muestra() const { return fin_de_muestra_; }
  // Where the record that gave the error ended.
  std::uint64_t fin_del_error() const { return fin_del_error_; }
  // Header seen, no error, between records outside quotes: the input may be cut here.
  bool en_limite() const;
  // Feeds bytes until the reader is at a limit; gives how many it took.
  std::size_t empujar_hasta_limite(std::span<const unsigned char> bytes);
  // A stretch that began at this reader's limit, read apart: as if its bytes were fed here.
  void incorporar(detalle::TrozoLeido&& trozo);
  detalle::ReservaDeFilas& reserva_de_filas() { return *reserva_; }
  unsigned char separador() const { return separador_; }
  std::size_t columnas() const { return nombres_.size(); }
  // Bytes held for records not yet profiled, the open one among them.
  std::size_t bytes_retenidos() const;
  // The number of the record being read (the header is 1).
  std::uint64_t registro_en_curso() const { return registro_numero_ + 1; }
  // Bytes of input per record so far; 0 before the first one.
  std::size_t largo_de_registro() const {
    return registro_numero_ == 0 ? 0 : static_cast<std::size_t>(consumidos_ / registro_numero_);
  }

 private:
  void fin_de_registro(std::uint64_t fin);
  void procesar_cabecera();
  void pasar_filas();
  void incorporar_filas(detalle::FilasDeDatos&& filas);
  void fallar(std::string error, std::uint64_t fin);

  unsigned char separador_;
  std::uint64_t muestra_max_;
  unsigned hilos_de_perfil_;
  std::unique_ptr<detalle::ReservaDeFilas> reserva_;
  std::unique_ptr<detalle::Tokenizador> tokenizador_;
  std::unique_ptr<detalle::FilasDeDatos> pendientes_;  // rows not yet handed on
  bool cabecera_vista_ = false;
  std::vector<std::string> nombres_;
  std::vector<AcumuladorDeColumna> columnas_;
  std::vector<ValoresDeMuestra> muestra_;
  std::uint64_t filas_muestra_ = 0;
  std::uint64_t filas_ = 0;
  std::uint64_t registro_numero_ = 0;
  std::optional<std::string> error_;
  std::uint64_t consumidos_ = 0;
  std::optional<std::uint64_t> fin_de_muestra_;
  std::uint64_t lotes_de_muestra_ = 0;  // batches given to the profiler up to the last sample row
  std::uint64_t fin_del_error_ = 0;
  std::uint64_t fila_del_error_ = 0;
  // Declared last: its workers use `columnas_` and stop before it is released.
  std::unique_ptr<detalle::Perfilador> perfilador_;
};

// End of input: completes the last record and builds the table, or gives the error sentence.
zavel::Resultado<TablaLeida> leer_csv(LectorCsv&& lector, char separador, std::uint64_t bytes,
                                      std::uint64_t ms);

// Trims Unicode White_Space at both ends of valid UTF-8 text.
std::string_view recortar_espacios(std::string_view texto);

}  // namespace nucleo
