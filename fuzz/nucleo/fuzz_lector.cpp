// The reader on any bytes and any chunking: never crashes, and the fast block feed gives the
// same table, or the same error, as feeding the normalised bytes one at a time.
// Input: byte 0 picks the sample cap and the profiling threads, byte 1 seeds the chunk sizes,
// the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "nucleo/lector_csv.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace {

std::string como_texto(const zavel::Resultado<nucleo::TablaLeida>& r) {
  if (!r) return "error: " + r.error();
  return nucleo::escribir_lectura_de_tabla(nucleo::HuellaDeArchivo{}, *r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tam) {
  if (tam < 2) return 0;
  const std::uint64_t muestra = datos[0] % 4;
  std::uint32_t semilla = datos[1] | 1u;
  std::span<const unsigned char> archivo(datos + 2, tam - 2);
  if (archivo.size() >= 3 && archivo[0] == 0xEF && archivo[1] == 0xBB && archivo[2] == 0xBF) {
    archivo = archivo.subspan(3);
  }
  const char sep = nucleo::detectar_separador(archivo.first(std::min<std::size_t>(archivo.size(), 65536)));

  nucleo::LectorCsv uno(sep, muestra);
  bool cr = false;
  for (unsigned char b : archivo) {
    if (cr && b == '\n') {
      cr = false;
      continue;
    }
    cr = b == '\r';
    uno.empujar_caracter(cr ? '\n' : b);
  }
  const std::string referencia = como_texto(nucleo::leer_csv(std::move(uno), sep, 0, 0));

  nucleo::LectorCsv bloques(sep, muestra, (datos[0] >> 2) % 3);  // with and without workers
  cr = false;
  std::size_t i = 0;
  while (i < archivo.size()) {
    semilla = semilla * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(archivo.size() - i, 1 + (semilla >> 16) % 17);
    bloques.empujar_bloque(archivo.subspan(i, n), cr);
    i += n;
  }
  if (como_texto(nucleo::leer_csv(std::move(bloques), sep, 0, 0)) != referencia) {
    std::abort();
  }
  return 0;
}
