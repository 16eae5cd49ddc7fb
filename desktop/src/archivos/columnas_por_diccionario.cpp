#include "archivos/columnas_por_diccionario.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zavel::archivos {

namespace {

constexpr std::string_view kInicio = "{\"nombre\":";
constexpr std::string_view kValores = ",\"valores\":[";
constexpr std::string_view kFin = "]}";
constexpr std::string_view kDiccionario = ",\"valores\":{\"d\":[";
constexpr std::string_view kIndices = "],\"i\":[";
constexpr std::string_view kFinDiccionario = "]}}";
// A column is hashed until it has this many distinct values: past it, one whose values are
// mostly distinct (an identifier, a measure) is left as it is at little cost.
constexpr std::uint32_t kDistintosSinDudar = 16'384;

// Where the JSON string that starts at `i` (its opening quote) ends, past its closing quote;
// npos when it does not end. A quote is escaped when an odd run of backslashes comes before it.
std::size_t fin_de_cadena(std::string_view t, std::size_t i) {
  std::size_t j = i + 1;
  for (;;) {
    const auto* q = static_cast<const char*>(std::memchr(t.data() + j, '"', t.size() - j));
    if (q == nullptr) return std::string_view::npos;
    const auto k = static_cast<std::size_t>(q - t.data());
    std::size_t barras = 0;
    while (k - barras > i + 1 && t[k - barras - 1] == '\\') ++barras;
    if (barras % 2 == 0) return k + 1;
    j = k + 1;
  }
}

bool sigue(std::string_view t, std::size_t i, std::string_view s) {
  return t.substr(i, s.size()) == s;
}

std::size_t cifras(std::uint32_t n) {
  std::size_t c = 1;
  while (n >= 10) n /= 10, ++c;
  return c;
}

// Distinct texts of one column, by their JSON text, with open addressing. Reused from column to
// column.
class Distintos {
 public:
  void empezar() {
    textos_.clear();
    ranuras_.assign(1024, 0);
  }
  std::uint32_t indice(std::string_view texto) {
    if ((textos_.size() + 1) * 2 > ranuras_.size()) crecer();
    std::size_t r = std::hash<std::string_view>{}(texto) & (ranuras_.size() - 1);
    for (;; r = (r + 1) & (ranuras_.size() - 1)) {
      const std::uint32_t v = ranuras_[r];
      if (v == 0) break;
      if (textos_[v - 1] == texto) return v - 1;
    }
    textos_.push_back(texto);
    ranuras_[r] = static_cast<std::uint32_t>(textos_.size());
    return ranuras_[r] - 1;
  }
  const std::vector<std::string_view>& textos() const { return textos_; }

 private:
  void crecer() {
    std::vector<std::uint32_t> nuevas(ranuras_.size() * 2, 0);
    for (std::uint32_t k = 0; k < textos_.size(); ++k) {
      std::size_t r = std::hash<std::string_view>{}(textos_[k]) & (nuevas.size() - 1);
      while (nuevas[r] != 0) r = (r + 1) & (nuevas.size() - 1);
      nuevas[r] = k + 1;
    }
    ranuras_.swap(nuevas);
  }

  std::vector<std::string_view> textos_;
  std::vector<std::uint32_t> ranuras_;
};

// Writes at `e` (never past the point read) what it reads from `i` on.
class Reescritura {
 public:
  explicit Reescritura(std::string& t) : t_(t) {}

  bool hacer() {
    if (t_.size() < 2 || t_[0] != '[' || t_[1] == ']') return false;
    std::size_t i = 1;
    std::size_t e = 0;
    for (;;) {
      const auto columna = leer_columna(i);
      if (!columna) {
        // Not the writer's text: none of it was changed if this is the first column, and
        // otherwise the rest goes as it is, for the page to find it is not JSON.
        if (e == 0) return false;
        break;
      }
      escribir_columna(*columna, e);
      i = columna->fin;
      if (i < t_.size() && t_[i] == ',') {
        t_[e++] = '\n';
        ++i;
        continue;
      }
      if (i + 1 == t_.size() && t_[i] == ']') i = t_.size();
      break;
    }
    std::memmove(t_.data() + e, t_.data() + i, t_.size() - i);
    e += t_.size() - i;
    t_.resize(e);
    t_.push_back(kMarcaDeDiccionario);
    return true;
  }

 private:
  struct Columna {
    std::size_t inicio;   // its '{'
    std::size_t valores;  // past its '['
    std::size_t fin;      // past its '}'
    bool diccionario;
  };

  // Reads one column at `i` and works out its distinct values into `distintos_` and `filas_`.
  std::optional<Columna> leer_columna(std::size_t i) {
    const std::string_view t = t_;
    if (!sigue(t, i, kInicio) || i + kInicio.size() >= t.size() || t[i + kInicio.size()] != '"') {
      return std::nullopt;
    }
    const std::size_t fin_nombre = fin_de_cadena(t, i + kInicio.size());
    if (fin_nombre == std::string_view::npos || !sigue(t, fin_nombre, kValores))
      return std::nullopt;
    Columna c{i, fin_nombre + kValores.size(), 0, true};
    distintos_.empezar();
    filas_.clear();
    std::size_t j = c.valores;
    std::size_t largo_de_indices = 0;
    if (j < t.size() && t[j] != ']') {
      for (;;) {
        if (j >= t.size() || t[j] != '"') return std::nullopt;
        const std::size_t f = fin_de_cadena(t, j);
        if (f == std::string_view::npos) return std::nullopt;
        const std::uint32_t k = distintos_.indice(t.substr(j, f - j));
        filas_.push_back(k);
        largo_de_indices += cifras(k) + 1;
        j = f;
        if (distintos_.textos().size() > kDistintosSinDudar &&
            distintos_.textos().size() * 2 > filas_.size()) {
          c.diccionario = false;
          // The column's end, found at once: no text in it can hold the next column's head, as
          // a quote after a brace ends a string.
          j = fin_sin_diccionario(t, j);
          if (j == std::string_view::npos) return std::nullopt;
          break;
        }
        if (j < t.size() && t[j] == ',') {
          ++j;
          continue;
        }
        break;
      }
    }
    if (!sigue(t, j, kFin)) return std::nullopt;
    c.fin = j + kFin.size();
    if (c.diccionario) {
      std::size_t largo =
          kDiccionario.size() + kIndices.size() + kFinDiccionario.size() + largo_de_indices;
      for (const auto d : distintos_.textos()) largo += d.size() + 1;
      // Worth it only for a column of at most half distinct values, and only if it does not
      // grow: the text is written over itself.
      c.diccionario = !filas_.empty() && distintos_.textos().size() * 2 <= filas_.size() &&
                      largo <= c.fin - fin_nombre;
    }
    return c;
  }

  // Where the values of a column end (its ']'), from a point inside them.
  static std::size_t fin_sin_diccionario(std::string_view t, std::size_t j) {
    constexpr std::string_view kSiguiente = "]},{\"nombre\":\"";
    const auto* p = static_cast<const char*>(
        memmem(t.data() + j, t.size() - j, kSiguiente.data(), kSiguiente.size()));
    if (p != nullptr) return static_cast<std::size_t>(p - t.data());
    // The last column: the list's end follows it.
    if (t.size() < j + 3 || t.substr(t.size() - 3) != "]}]") return std::string_view::npos;
    return t.size() - 3;
  }

  void escribir_columna(const Columna& c, std::size_t& e) {
    const std::size_t fin_nombre = c.valores - kValores.size();
    if (!c.diccionario) {
      std::memmove(t_.data() + e, t_.data() + c.inicio, c.fin - c.inicio);
      e += c.fin - c.inicio;
      return;
    }
    // The distinct texts go by way of a copy: the longer head written before them could reach
    // the first of them.
    lista_.clear();
    for (const auto d : distintos_.textos()) {
      if (!lista_.empty()) lista_ += ',';
      lista_ += d;
    }
    std::memmove(t_.data() + e, t_.data() + c.inicio, fin_nombre - c.inicio);
    e += fin_nombre - c.inicio;
    poner(e, kDiccionario);
    poner(e, lista_);
    poner(e, kIndices);
    bool primero = true;
    for (const auto k : filas_) {
      if (!primero) t_[e++] = ',';
      primero = false;
      e = static_cast<std::size_t>(std::to_chars(t_.data() + e, t_.data() + c.fin, k).ptr -
                                   t_.data());
    }
    poner(e, kFinDiccionario);
  }

  void poner(std::size_t& e, std::string_view s) {
    std::memcpy(t_.data() + e, s.data(), s.size());
    e += s.size();
  }

  std::string& t_;
  Distintos distintos_;
  std::vector<std::uint32_t> filas_;
  std::string lista_;
};

}  // namespace

bool columnas_por_diccionario(std::string& columnas) { return Reescritura(columnas).hacer(); }

}  // namespace zavel::archivos
