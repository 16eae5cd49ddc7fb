// Separator sniffing on the header line of the first block.
#include <array>
#include <string_view>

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
  constexpr std::string_view kCandidatos = ",;\t|";
  std::array<std::size_t, kCandidatos.size()> cuenta{};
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
      const std::size_t k = kCandidatos.find(static_cast<char>(b));
      if (k != std::string_view::npos) ++cuenta[k];
    }
    ++i;
  }
  // The first with the most: ties go to the earlier one.
  std::size_t elegido = 0;
  for (std::size_t k = 1; k < kCandidatos.size(); ++k) {
    if (cuenta[k] > cuenta[elegido]) elegido = k;
  }
  return kCandidatos[elegido];
}

}  // namespace nucleo
