// Column profiler: counts, distinct texts up to a cap, number test, type and running statistics,
// gathered in one pass over every data row.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/conjunto_de_textos.hpp"

namespace nucleo {

inline constexpr std::size_t kMaxUnicos = 200'000;

// The number test: the whole text is a decimal number whose nearest double is finite.
// An underflow such as 1e-400 is a number (zero); an overflow such as 1e400 is not.
std::optional<double> leer_numero(std::string_view texto);

// The missing-value tokens, exact and case-sensitive: "", "NA", "NaN", "N/A", "null".
bool es_faltante(std::string_view texto);

// Aligned to a cache line: neighbouring columns may be updated by different threads.
struct alignas(64) AcumuladorDeColumna {
  std::string nombre;
  ConjuntoDeTextos unicos;
  std::uint64_t n = 0;
  std::uint64_t faltantes = 0;
  std::uint64_t presentes = 0;
  std::uint64_t numericos = 0;
  double media = 0;
  double m2 = 0;  // running sum of squared deviations
  std::uint64_t cuenta = 0;
  double suma = 0;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  bool unicos_exactos = true;
};

struct PerfilDeColumna {
  std::string nombre;
  std::uint64_t n = 0;
  std::uint64_t faltantes = 0;
  double prop_faltantes = 0;
  std::uint64_t unicos = 0;
  bool unicos_exactos = true;
  std::string_view tipo;  // "numerica", "binaria", "categorica" or "texto"
  std::uint64_t numericos = 0;
  std::optional<double> media, sd, varianza, min, max, suma;
};

AcumuladorDeColumna nueva_columna(std::string nombre);
// One trimmed cell of one data row ("" for a cell the row lacks).
void anotar_valor(AcumuladorDeColumna& acumulador, std::string_view texto);
// The same with the text's key in the distinct set, worked out ahead (acumulador.unicos.clave).
void anotar_valor(AcumuladorDeColumna& acumulador, std::string_view texto,
                  const ConjuntoDeTextos::Clave& clave);
PerfilDeColumna terminar_perfil(const AcumuladorDeColumna& acumulador);

}  // namespace nucleo
