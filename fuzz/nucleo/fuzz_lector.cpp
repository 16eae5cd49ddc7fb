// The reader on any bytes and any chunking: never crashes, and every way of feeding it gives the
// same table or the same error as feeding the normalised bytes one at a time. The stretched
// reading (cut between records, stretches read apart, on worker threads or not) must also report
// the same chunks done, in the same order and with the same sample state, as a reader fed chunk
// by chunk that stops at the first chunk with an error.
// Input: byte 0 picks the sample cap, the threads and the stretch size, byte 1 seeds the chunk
// sizes, the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "csv/byte_a_byte.hpp"
#include "csv/tokenizado_en_paralelo.hpp"
#include "csv/tokenizador.hpp"
#include "nucleo/lector_csv.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace {

using Informes = std::vector<std::pair<std::size_t, bool>>;

std::string como_texto(const zavel::Resultado<nucleo::TablaLeida>& r) {
  if (!r) return "error: " + r.error();
  return nucleo::escribir_lectura_de_tabla(nucleo::HuellaDeArchivo{}, *r);
}

std::vector<std::span<const unsigned char>> trocear(std::span<const unsigned char> archivo,
                                                    std::uint32_t semilla) {
  std::vector<std::span<const unsigned char>> trozos;
  std::size_t i = 0;
  while (i < archivo.size()) {
    semilla = semilla * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(archivo.size() - i, 1 + (semilla >> 16) % 23);
    trozos.push_back(archivo.subspan(i, n));
    i += n;
  }
  return trozos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tam) {
  if (tam < 2) return 0;
  const std::uint64_t muestra = datos[0] % 4;
  const unsigned hilos = (datos[0] >> 2) % 3;
  const std::size_t tramo = 1 + (datos[0] >> 4) * 3;
  std::span<const unsigned char> archivo(datos + 2, tam - 2);
  if (nucleo::detalle::empieza_con_bom(archivo)) {
    archivo = archivo.subspan(3);
  }
  const char sep =
      nucleo::detectar_separador(archivo.first(std::min<std::size_t>(archivo.size(), 65536)));

  // The reference: normalised bytes one at a time.
  nucleo::LectorCsv uno(sep, muestra);
  nucleo::detalle::empujar_byte_a_byte(uno, archivo);
  const std::string referencia = como_texto(nucleo::leer_csv(std::move(uno), sep, 0, 0));

  // Chunk by chunk on the reading thread, as the driver does without workers.
  const auto trozos = trocear(archivo, datos[1] | 1u);
  Informes informes;
  nucleo::LectorCsv bloques(sep, muestra);
  for (const auto& t : trozos) {
    bloques.empujar_bloque(t);
    if (bloques.error()) break;
    informes.emplace_back(t.size(), bloques.muestra_completa());
  }
  if (como_texto(nucleo::leer_csv(std::move(bloques), sep, 0, 0)) != referencia) std::abort();

  // Stretched: the first chunk on the reading thread, the rest cut between records.
  Informes en_tramos;
  nucleo::LectorCsv tramos(sep, muestra, hilos);
  {
    std::size_t k = 0;
    if (!trozos.empty()) {
      tramos.empujar_bloque(trozos[0]);
      if (!tramos.error()) en_tramos.emplace_back(trozos[0].size(), tramos.muestra_completa());
      k = 1;
    }
    nucleo::detalle::TokenizadoEnParalelo paralelo(tramos, hilos, tramo);
    const auto hecho = [&](std::size_t n, bool completa) { en_tramos.emplace_back(n, completa); };
    for (; k < trozos.size() && !tramos.error(); ++k) {
      paralelo.empujar(trozos[k], hecho);
    }
    if (!tramos.error()) paralelo.vaciar(hecho);
  }
  if (como_texto(nucleo::leer_csv(std::move(tramos), sep, 0, 0)) != referencia) std::abort();
  if (en_tramos != informes) {
    // Says which reports differ before stopping.
    for (const auto* lista : {&informes, &en_tramos}) {
      for (const auto& [n, completa] : *lista)
        std::fprintf(stderr, "%zu%s ", n, completa ? "*" : "");
      std::fprintf(stderr, "\n");
    }
    std::abort();
  }
  return 0;
}
