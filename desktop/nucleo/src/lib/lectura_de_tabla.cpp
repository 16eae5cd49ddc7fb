// The reply of a table reading, written straight to text: the sample can hold millions of cells.
#include <algorithm>

#include "escritor_json.hpp"
#include "nucleo/recorrer_delimitado.hpp"
#include "plataforma/paginas_grandes.hpp"

namespace nucleo {
namespace {

// Writes one column profile as a JSON object with its keys in alphabetical order. A statistic
// whose optional is empty is left out entirely rather than written as null.
void escribir_perfil(detalle::EscritorJson& w, const PerfilDeColumna& p) {
  const auto opcional = [&](std::string_view clave, const std::optional<double>& v) {
    if (v) w.clave(clave).real(*v);
  };
  w.abrir_objeto();
  w.clave("faltantes").entero(p.faltantes);
  opcional("max", p.max);
  opcional("media", p.media);
  opcional("min", p.min);
  w.clave("n").entero(p.n);
  w.clave("nombre").cadena(p.nombre);
  w.clave("numericos").entero(p.numericos);
  w.clave("propFaltantes").real(p.prop_faltantes);
  opcional("sd", p.sd);
  opcional("suma", p.suma);
  w.clave("tipo").cadena(p.tipo);
  w.clave("unicos").entero(p.unicos);
  w.clave("unicosExactos").booleano(p.unicos_exactos);
  opcional("varianza", p.varianza);
  w.cerrar_objeto();
}

// [{"nombre":..,"valores":[..]},..]: the values are JSON already, so the list is one copy of
// them, into room taken once for all of it and for the rest of the reply.
void escribir_lista_de_columnas(detalle::EscritorJson& w, const std::vector<std::string>& nombres,
                                const std::vector<const ValoresDeMuestra*>& muestra) {
  // Only columns that have both a name and a sample are written, so a longer list loses its extra
  // entries.
  const std::size_t n = std::min(nombres.size(), muestra.size());
  // The room is sized from the actual text. The 2 covers the outer brackets, and each column adds
  // its name, its values and 64 bytes for keys and punctuation. For example, 3 columns with 5-byte
  // names and 1000 bytes of values give 2 + 3 × 1069 = 3209.
  std::size_t total = 2;
  for (std::size_t c = 0; c < n; ++c) total += nombres[c].size() + muestra[c]->json().size() + 64;
  // On top of what is already written and that total, 4096 bytes plus 1024 per column are added.
  // The sum is rounded by capacidad_en_paginas_grandes before the single reservation.
  w.reservar(plataforma::capacidad_en_paginas_grandes(w.texto().size() + total + 4096 + 1024 * n));
  // This comes after reservar so that the hint covers the buffer as it was finally allocated.
  plataforma::preferir_paginas_grandes(w.texto().data(), w.texto().capacity());
  w.abrir_lista();
  for (std::size_t c = 0; c < n; ++c) {
    w.abrir_objeto();
    w.clave("nombre").cadena(nombres[c]);
    w.clave("valores");
    w.abrir_lista();
    // json() holds the values already escaped and comma-separated with no brackets, so it goes in
    // raw between them. An empty sample leaves [].
    if (!muestra[c]->empty()) w.crudo(muestra[c]->json());
    w.cerrar_lista();
    w.cerrar_objeto();
  }
  w.cerrar_lista();
}

}  // namespace

std::string escribir_columnas(const std::vector<std::string>& nombres,
                              const std::vector<ValoresDeMuestra>& muestra) {
  // The pointers refer into muestra, which outlives the writer only for the length of this call.
  std::vector<const ValoresDeMuestra*> valores;
  for (const auto& m : muestra) valores.push_back(&m);
  detalle::EscritorJson w;
  escribir_lista_de_columnas(w, nombres, valores);
  return std::move(w.texto());
}

// Builds the whole reply in one writer, with the keys of each object in alphabetical order.
std::string escribir_lectura_de_tabla(const HuellaDeArchivo& huella, const TablaLeida& t,
                                      bool columnas_aparte) {
  detalle::EscritorJson w;
  w.abrir_objeto();
  w.clave("huella");
  // The fingerprint goes through the JSON library's dump and is inserted as raw text.
  w.crudo(serializar_huella(huella).dump());
  w.clave("tabla");
  w.abrir_objeto();
  w.clave("bytes").entero(t.bytes);
  w.clave("columnas");
  // When the columns were delivered separately, the reply keeps the key but writes null in place
  // of the list.
  if (columnas_aparte) {
    w.crudo("null");
  } else {
    std::vector<std::string> nombres;
    std::vector<const ValoresDeMuestra*> valores;
    for (const auto& columna : t.columnas) {
      nombres.push_back(columna.nombre);
      valores.push_back(&columna.valores);
    }
    escribir_lista_de_columnas(w, nombres, valores);
  }
  w.clave("filas").entero(t.filas);
  w.clave("filasMuestra").entero(t.filas_muestra);
  w.clave("ms").entero(t.ms);
  w.clave("muestreada").booleano(t.muestreada);
  w.clave("perfil");
  w.abrir_lista();
  for (const auto& p : t.perfil) {
    escribir_perfil(w, p);
  }
  w.cerrar_lista();
  w.clave("separador").cadena(t.separador);
  w.cerrar_objeto();
  w.cerrar_objeto();
  return std::move(w.texto());
}

}  // namespace nucleo
