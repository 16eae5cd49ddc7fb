/*
 * Parses semantic version text into VersionSemantica and orders two versions. leer_version splits
 * off the build part at the first '+', then the prerelease part at the first '-' of what remains,
 * and checks each dot-separated identifier. It then requires exactly three numeric core fields
 * without leading zeros. comparar_versiones returns -1, 0 or 1, comparing the core fields first,
 * then the prerelease identifiers; build metadata is never compared.
 */
#include "marco/version_semantica.hpp"

#include <charconv>
#include <vector>

namespace marco {

namespace {

bool es_numero(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool identificador_valido(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Always returns at least one part, and empty parts are kept. For example, "a..b" gives {"a", "",
// "b"} and "" gives {""}, so the validity checks below reject empty identifiers.
std::vector<std::string_view> partir(std::string_view s, char sep) {
  std::vector<std::string_view> partes;
  size_t inicio = 0;
  while (true) {
    size_t fin = s.find(sep, inicio);
    partes.push_back(s.substr(inicio, fin == std::string_view::npos ? fin : fin - inicio));
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }
  return partes;
}

}  // namespace

zavel::Resultado<VersionSemantica> leer_version(std::string_view texto) {
  const auto invalida = [&] { return zavel::fallo("versión no válida: " + std::string(texto)); };
  VersionSemantica v;
  std::string_view resto = texto;
  // The build is removed first, so a '-' inside it stays part of the build: "1.0.0+x-y" has build
  // "x-y" and no prerelease. A trailing "+" yields one empty identifier, which is refused.
  if (auto mas = resto.find('+'); mas != std::string_view::npos) {
    v.build = std::string(resto.substr(mas + 1));
    for (auto id : partir(v.build, '.')) {
      if (!identificador_valido(id)) return invalida();
    }
    resto = resto.substr(0, mas);
  }
  if (auto guion = resto.find('-'); guion != std::string_view::npos) {
    v.pre = std::string(resto.substr(guion + 1));
    for (auto id : partir(v.pre, '.')) {
      // Numeric prerelease identifiers may not have leading zeros ("rc.01" is refused), while "0"
      // is allowed.
      if (!identificador_valido(id) || (es_numero(id) && id.size() > 1 && id[0] == '0')) {
        return invalida();
      }
    }
    resto = resto.substr(0, guion);
  }
  auto nucleo = partir(resto, '.');
  if (nucleo.size() != 3) return invalida();
  std::uint64_t* campos[] = {&v.mayor, &v.menor, &v.parche};
  for (int i = 0; i < 3; ++i) {
    auto n = nucleo[i];
    // Example: "1.2.3" fills 1, 2, 3. "01.2.3" fails the leading-zero test, and a field too large
    // for uint64_t fails in from_chars.
    if (!es_numero(n) || (n.size() > 1 && n[0] == '0')) return invalida();
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), *campos[i]);
    if (ec != std::errc() || p != n.data() + n.size()) return invalida();
  }
  return v;
}

int comparar_versiones(const VersionSemantica& a, const VersionSemantica& b) {
  for (auto [x, y] : {std::pair{a.mayor, b.mayor}, {a.menor, b.menor}, {a.parche, b.parche}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // A version without a prerelease ranks above one with a prerelease: 1.0.0-rc < 1.0.0.
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() == b.pre.empty()) return 0;
    return a.pre.empty() ? 1 : -1;
  }
  auto pa = partir(a.pre, '.');
  auto pb = partir(b.pre, '.');
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    bool na = es_numero(pa[i]), nb = es_numero(pb[i]);
    if (na && nb) {
      // Numeric identifiers have no leading zeros, so a shorter one is smaller: "9" < "10".
      if (pa[i].size() != pb[i].size()) return pa[i].size() < pb[i].size() ? -1 : 1;
      if (int c = pa[i].compare(pb[i]); c != 0) return c < 0 ? -1 : 1;
    } else if (na != nb) {
      return na ? -1 : 1;  // numeric identifiers sort first
    } else if (int c = pa[i].compare(pb[i]); c != 0) {
      return c < 0 ? -1 : 1;
    }
  }
  // When all shared identifiers are equal, the version with fewer identifiers ranks lower:
  // 1.0.0-alpha < 1.0.0-alpha.1.
  if (pa.size() == pb.size()) return 0;
  return pa.size() < pb.size() ? -1 : 1;
}

}  // namespace marco
