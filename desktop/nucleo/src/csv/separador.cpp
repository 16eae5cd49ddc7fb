// Separator sniffing on the header line of the first block.
#include <array>

#include "nucleo/lector_csv.hpp"
#include "tokenizador.hpp"

namespace nucleo {

char detectar_separador(std::span<const unsigned char> bloque) {
  std::size_t i = 0;
  if (detalle::empieza_con_bom(bloque)) {
    i = 3;
  }
  // Counts of comma, semicolon, tab and vertical bar outside quotes on the first line, with the
  // line ends read as the reader will read them (CR, CR LF and LF each end the line).
  std::array<std::size_t, 4> cuenta{};
  bool en_comillas = false;
  const std::size_t n = bloque.size();
  while (i < n) {
    const unsigned char b = bloque[i];
    if (b == '\n' || b == '\r') {
      if (!en_comillas) {
        break;
      }
      ++i;
      continue;
    }
    if (b == '"') {
      if (en_comillas) {
        // A doubled quote inside quotes stays inside. CR LF has no bearing here: only a quote
        // right after the quote counts.
        if (i + 1 < n && bloque[i + 1] == '"') {
          i += 2;
          continue;
        }
      }
      en_comillas = !en_comillas;
      ++i;
      continue;
    }
    if (!en_comillas) {
      switch (b) {
        case ',':
          ++cuenta[0];
          break;
        case ';':
          ++cuenta[1];
          break;
        case '\t':
          ++cuenta[2];
          break;
        case '|':
          ++cuenta[3];
          break;
        default:
          break;
      }
    }
    ++i;
  }
  char elegido = ',';
  std::size_t maximo = cuenta[0];
  if (cuenta[1] > cuenta[0]) {
    elegido = ';';
    maximo = cuenta[1];
  }
  if (cuenta[2] > cuenta[0] && cuenta[2] > cuenta[1]) {
    elegido = '\t';
    maximo = cuenta[2];
  }
  if (cuenta[3] > maximo) {
    elegido = '|';
  }
  return elegido;
}

}  // namespace nucleo
