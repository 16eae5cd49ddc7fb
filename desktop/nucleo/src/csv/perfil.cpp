#include "nucleo/perfil.hpp"

#include <cmath>

namespace nucleo {

bool es_faltante(std::string_view t) {
  switch (t.size()) {
    case 0:
      return true;
    case 2:
      return t == "NA";
    case 3:
      return t == "NaN" || t == "N/A";
    case 4:
      return t == "null";
    default:
      return false;
  }
}

AcumuladorDeColumna nueva_columna(std::string nombre) {
  AcumuladorDeColumna a;
  a.nombre = std::move(nombre);
  return a;
}

namespace {

// `clave` is null when not worked out ahead.
void anotar(AcumuladorDeColumna& a, std::string_view texto, const ConjuntoDeTextos::Clave* clave) {
  ++a.n;
  if (es_faltante(texto)) {
    ++a.faltantes;
    return;
  }
  ++a.presentes;
  // Once the cap was hit by a new text, nothing more can change here: skip the set.
  if (a.unicos_exactos &&
      !a.unicos.agregar_si_cabe(texto, clave ? *clave : a.unicos.clave(texto), kMaxUnicos)) {
    a.unicos_exactos = false;
    a.unicos.soltar();  // only its count is needed now: give the memory back
  }
  // A number starts with a sign, a digit or a point: most other texts are refused here.
  const char c = texto.front();
  if ((c < '0' || c > '9') && c != '-' && c != '+' && c != '.') return;
  const auto numero = leer_numero(texto);
  if (!numero) {
    return;
  }
  const double x = *numero;
  ++a.numericos;
  ++a.cuenta;
  const double d = x - a.media;
  a.media += d / static_cast<double>(a.cuenta);
  a.m2 += (x - a.media) * d;
  a.suma += x;
  if (x < a.min) a.min = x;
  if (x > a.max) a.max = x;
}

}  // namespace

void anotar_valor(AcumuladorDeColumna& a, std::string_view texto) { anotar(a, texto, nullptr); }

void anotar_valor(AcumuladorDeColumna& a, std::string_view texto,
                  const ConjuntoDeTextos::Clave& clave) {
  anotar(a, texto, &clave);
}

PerfilDeColumna terminar_perfil(const AcumuladorDeColumna& a) {
  PerfilDeColumna p;
  p.nombre = a.nombre;
  p.n = a.n;
  p.faltantes = a.faltantes;
  p.prop_faltantes = a.n == 0 ? 0.0 : static_cast<double>(a.faltantes) / static_cast<double>(a.n);
  p.unicos = a.unicos.size();
  p.unicos_exactos = a.unicos_exactos;
  p.numericos = a.numericos;
  const bool numerica = a.presentes > 0 &&
                        static_cast<double>(a.numericos) / static_cast<double>(a.presentes) >= 0.95;
  if (numerica) {
    p.tipo = p.unicos < 3 ? "binaria" : "numerica";
    p.media = a.media;
    p.min = a.min;
    p.max = a.max;
    p.suma = a.suma;
    if (a.cuenta >= 2) {
      const double varianza = a.m2 / static_cast<double>(a.cuenta - 1);
      p.varianza = varianza;
      p.sd = std::sqrt(varianza);
    }
  } else {
    p.tipo = p.unicos < 21 ? "categorica" : "texto";
  }
  return p;
}

}  // namespace nucleo
