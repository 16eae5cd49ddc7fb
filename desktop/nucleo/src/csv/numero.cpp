// The number grammar and its conversion.
#include <charconv>
#include <system_error>

#include "nucleo/perfil.hpp"

namespace nucleo {
namespace {

inline bool digito(char c) { return c >= '0' && c <= '9'; }

// Clinger's fast path: an integer below 2^53 times or over a power of ten up to 10^22 is one
// correctly rounded operation on exact doubles.
constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

enum class Llano { numero, no_numero, dudoso };

// Most numeric cells are plain: a sign, up to 15 digits with at most one point, nothing else.
// Those are the exact case above in one tight pass. Most other cells are no number at all, and
// the grammar below would stop at the same byte: one that can start no exponent ends them here.
// The rest (an exponent, more digits) go to the full grammar.
inline Llano numero_llano(const char* p, const char* fin, double& valor) {
  bool negativo = false;
  if (p != fin && (*p == '+' || *p == '-')) {
    negativo = *p == '-';
    ++p;
  }
  std::uint64_t mantisa = 0;
  const char* q = p;
  for (; q != fin && digito(*q); ++q) mantisa = mantisa * 10 + static_cast<std::uint64_t>(*q - '0');
  const auto enteros = static_cast<std::size_t>(q - p);
  std::size_t decimales = 0;
  if (q != fin && *q == '.') {
    const char* d = ++q;
    for (; q != fin && digito(*q); ++q)
      mantisa = mantisa * 10 + static_cast<std::uint64_t>(*q - '0');
    decimales = static_cast<std::size_t>(q - d);
  }
  if (enteros + decimales == 0) return Llano::no_numero;
  if (q != fin) return *q == 'e' || *q == 'E' ? Llano::dudoso : Llano::no_numero;
  // 15 digits stay below 2^53 (and the count is checked before a wrapped mantissa is used).
  if (enteros + decimales > 15) return Llano::dudoso;
  const double v = static_cast<double>(mantisa) / kPotencias[decimales];
  valor = negativo ? -v : v;
  return Llano::numero;
}

}  // namespace

std::optional<double> leer_numero(std::string_view t) {
  const char* p = t.data();
  const char* const fin = p + t.size();
  double llano = 0;
  switch (numero_llano(p, fin, llano)) {
    case Llano::numero:
      return llano;
    case Llano::no_numero:
      return std::nullopt;
    case Llano::dudoso:
      break;
  }
  bool negativo = false;
  if (p != fin && (*p == '+' || *p == '-')) {
    negativo = *p == '-';
    ++p;
  }
  const char* const cuerpo = p;  // from_chars takes no '+'
  // Digits with at most one point; count the order of magnitude of the first non-zero digit,
  // to tell an underflow from an overflow when the conversion is out of range.
  std::int64_t orden = 0;
  std::uint64_t mantisa = 0;  // the digits as an integer, while they fit in 53 bits
  int decimales = 0;
  bool exacta = true;
  bool visto_no_cero = false;
  bool punto = false;
  bool algun_digito = false;
  for (; p != fin; ++p) {
    const char c = *p;
    if (digito(c)) {
      algun_digito = true;
      if (exacta) {
        mantisa = mantisa * 10 + static_cast<std::uint64_t>(c - '0');
        decimales += punto;
        exacta = mantisa < (std::uint64_t{1} << 53);
      }
      if (!punto) {
        if (visto_no_cero || c != '0') {
          visto_no_cero = true;
          ++orden;
        }
      } else if (!visto_no_cero) {
        if (c == '0') {
          --orden;
        } else {
          visto_no_cero = true;
        }
      }
    } else if (c == '.' && !punto) {
      punto = true;
    } else {
      break;
    }
  }
  if (!algun_digito) {
    return std::nullopt;
  }
  std::int64_t exponente = 0;
  if (p != fin) {
    if (*p != 'e' && *p != 'E') {
      return std::nullopt;
    }
    ++p;
    bool exp_negativo = false;
    if (p != fin && (*p == '+' || *p == '-')) {
      exp_negativo = *p == '-';
      ++p;
    }
    if (p == fin) {
      return std::nullopt;
    }
    for (; p != fin; ++p) {
      if (!digito(*p)) {
        return std::nullopt;
      }
      if (exponente < 1'000'000'000) {
        exponente = exponente * 10 + (*p - '0');
      }
    }
    if (exp_negativo) {
      exponente = -exponente;
    }
  }
  // The exact case, for what the plain pass above left (an exponent, more digits).
  const std::int64_t potencia = exponente - decimales;
  if (exacta && potencia >= -22 && potencia <= 22) {
    double v = static_cast<double>(mantisa);
    v = potencia < 0 ? v / kPotencias[-potencia] : v * kPotencias[potencia];
    return negativo ? -v : v;
  }
  double valor = 0;
  const auto r = std::from_chars(cuerpo, fin, valor);
  if (r.ptr != fin) {
    return std::nullopt;
  }
  if (r.ec == std::errc::result_out_of_range) {
    if (!visto_no_cero || orden + exponente <= 0) {
      valor = 0;  // too small for a double: rounds to zero
    } else {
      return std::nullopt;
    }
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  return negativo ? -valor : valor;
}

}  // namespace nucleo
