// The reply of a table reading, written straight to text: the sample can hold millions of cells.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "escritor_json.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace nucleo {
namespace {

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

void escribir_columna(detalle::EscritorJson& w, std::string_view nombre,
                      const ValoresDeMuestra& valores) {
  w.abrir_objeto();
  w.clave("nombre").cadena(nombre);
  w.clave("valores");
  w.abrir_lista();
  for (std::size_t i = 0; i < valores.size(); ++i) {
    w.cadena(valores[i]);
  }
  w.cerrar_lista();
  w.cerrar_objeto();
}

// Each column's JSON text, written on threads of their own when the sample is large: it can hold
// millions of cells, and the reply waits for it.
std::vector<std::string> columnas_en_texto(const std::vector<std::string>& nombres,
                                           const std::vector<const ValoresDeMuestra*>& muestra) {
  const std::size_t n = std::min(nombres.size(), muestra.size());
  std::vector<std::string> textos(n);
  const auto escribir = [&](std::size_t c) {
    detalle::EscritorJson w;
    // Quotes and commas; escapes may still grow it.
    w.reservar(nombres[c].size() + muestra[c]->bytes() + 3 * muestra[c]->size() + 64);
    escribir_columna(w, nombres[c], *muestra[c]);
    textos[c] = std::move(w.texto());
  };
  std::size_t celdas = 0;
  for (std::size_t c = 0; c < n; ++c) celdas += muestra[c]->size();
  const unsigned hilos = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8);
  if (celdas < 100'000 || hilos == 1 || n < 2) {
    for (std::size_t c = 0; c < n; ++c) escribir(c);
    return textos;
  }
  std::atomic<std::size_t> siguiente{0};
  const auto trabajar = [&] {
    for (std::size_t c = siguiente++; c < n; c = siguiente++) escribir(c);
  };
  std::vector<std::thread> otros;
  try {
    for (unsigned i = 1; i < hilos && i < n; ++i) otros.emplace_back(trabajar);
  } catch (const std::system_error&) {
    // Fewer threads: the ones started and this one share the columns.
  }
  trabajar();
  for (auto& h : otros) h.join();
  return textos;
}

void escribir_lista_de_columnas(detalle::EscritorJson& w, const std::vector<std::string>& nombres,
                                const std::vector<const ValoresDeMuestra*>& muestra) {
  const auto textos = columnas_en_texto(nombres, muestra);
  std::size_t total = 2;
  for (const auto& t : textos) total += t.size() + 1;
  // With room for the rest of the reply too: running out copies all of it.
  w.reservar(w.texto().size() + total + 4096 + 1024 * muestra.size());
  w.abrir_lista();
  for (const auto& t : textos) w.crudo(t);
  w.cerrar_lista();
}

}  // namespace

std::string escribir_columnas(const std::vector<std::string>& nombres,
                              const std::vector<ValoresDeMuestra>& muestra) {
  std::vector<const ValoresDeMuestra*> valores;
  for (const auto& m : muestra) valores.push_back(&m);
  detalle::EscritorJson w;
  escribir_lista_de_columnas(w, nombres, valores);
  return std::move(w.texto());
}

std::string escribir_lectura_de_tabla(const HuellaDeArchivo& huella, const TablaLeida& t,
                                      bool columnas_aparte) {
  detalle::EscritorJson w;
  w.abrir_objeto();
  w.clave("huella");
  w.crudo(serializar_huella(huella).dump());
  w.clave("tabla");
  w.abrir_objeto();
  w.clave("bytes").entero(t.bytes);
  w.clave("columnas");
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
