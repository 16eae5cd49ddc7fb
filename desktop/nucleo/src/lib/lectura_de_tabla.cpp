// The reply of a table reading, written straight to text: the sample can hold millions of cells.
#include "escritor_json.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace nucleo {
namespace {

void escribir_perfil(detalle::EscritorJson& w, const PerfilDeColumna& p) {
  const auto opcional = [&](std::string_view clave, const std::optional<double>& v) {
    if (v) {
      w.clave(clave);
      w.real(*v);
    }
  };
  w.abrir_objeto();
  w.clave("faltantes");
  w.entero(p.faltantes);
  opcional("max", p.max);
  opcional("media", p.media);
  opcional("min", p.min);
  w.clave("n");
  w.entero(p.n);
  w.clave("nombre");
  w.cadena(p.nombre);
  w.clave("numericos");
  w.entero(p.numericos);
  w.clave("propFaltantes");
  w.real(p.prop_faltantes);
  opcional("sd", p.sd);
  opcional("suma", p.suma);
  w.clave("tipo");
  w.cadena(p.tipo);
  w.clave("unicos");
  w.entero(p.unicos);
  w.clave("unicosExactos");
  w.booleano(p.unicos_exactos);
  opcional("varianza", p.varianza);
  w.cerrar_objeto();
}

void escribir_columna(detalle::EscritorJson& w, std::string_view nombre,
                      const ValoresDeMuestra& valores) {
  w.abrir_objeto();
  w.clave("nombre");
  w.cadena(nombre);
  w.clave("valores");
  w.abrir_lista();
  for (std::size_t i = 0; i < valores.size(); ++i) {
    w.cadena(valores[i]);
  }
  w.cerrar_lista();
  w.cerrar_objeto();
}

}  // namespace

std::string escribir_columnas(const std::vector<std::string>& nombres,
                              const std::vector<ValoresDeMuestra>& muestra) {
  detalle::EscritorJson w;
  w.abrir_lista();
  for (std::size_t c = 0; c < nombres.size() && c < muestra.size(); ++c) {
    escribir_columna(w, nombres[c], muestra[c]);
  }
  w.cerrar_lista();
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
  w.clave("bytes");
  w.entero(t.bytes);
  w.clave("columnas");
  if (columnas_aparte) {
    w.crudo("null");
  } else {
    w.abrir_lista();
    for (const auto& columna : t.columnas) {
      escribir_columna(w, columna.nombre, columna.valores);
    }
    w.cerrar_lista();
  }
  w.clave("filas");
  w.entero(t.filas);
  w.clave("filasMuestra");
  w.entero(t.filas_muestra);
  w.clave("ms");
  w.entero(t.ms);
  w.clave("muestreada");
  w.booleano(t.muestreada);
  w.clave("perfil");
  w.abrir_lista();
  for (const auto& p : t.perfil) {
    escribir_perfil(w, p);
  }
  w.cerrar_lista();
  w.clave("separador");
  w.cadena(t.separador);
  w.cerrar_objeto();
  w.cerrar_objeto();
  return std::move(w.texto());
}

}  // namespace nucleo
