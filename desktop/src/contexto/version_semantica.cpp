/*
 * Parses semantic-version text into marco::VersionSemantica in three cuts. It first peels off the
 * build metadata after the first '+', then the prerelease after the first '-' of what remains,
 * then splits the core at its first two dots. identificadores_validos checks the identifier lists
 * and numero checks each core number. Any failure makes the whole result null.
 */
#include "contexto/version_semantica.hpp"

#include <charconv>

namespace zavel::contexto {

namespace {

// Rejects empty text and leading zeros other than "0" itself. from_chars then fails on a non-digit
// or on a value past the uint64 range, and the end check rejects a partial parse such as "3.4".
std::optional<std::uint64_t> numero(std::string_view t) {
  if (t.empty() || (t.size() > 1 && t[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return n;
}

// Walks the dot-separated identifiers one at a time. An empty one catches "a..b", a leading or
// trailing dot, and an empty list such as "1.0.0+".
bool identificadores_validos(std::string_view t, bool sin_ceros_delante) {
  while (true) {
    const auto punto = t.find('.');
    const auto id = t.substr(0, punto);
    if (id.empty()) return false;
    bool todo_digitos = true;
    for (char c : id) {
      const bool digito = c >= '0' && c <= '9';
      todo_digitos = todo_digitos && digito;
      if (!digito && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-') return false;
    }
    // Only all-digit prerelease identifiers must lack leading zeros: "rc.01" fails but "0a"
    // passes, and build metadata passes false so "+001" is accepted.
    if (sin_ceros_delante && todo_digitos && id.size() > 1 && id[0] == '0') return false;
    if (punto == std::string_view::npos) return true;
    t.remove_prefix(punto + 1);
  }
}

}  // namespace

std::optional<marco::VersionSemantica> leer_version_semantica(std::string_view texto) {
  marco::VersionSemantica v;
  // Build is cut first, so a '-' inside it stays there: "1.0.0+a-b" keeps build "a-b" and has no
  // prerelease.
  if (const auto mas = texto.find('+'); mas != std::string_view::npos) {
    v.build = std::string(texto.substr(mas + 1));
    if (!identificadores_validos(v.build, false)) return std::nullopt;
    texto = texto.substr(0, mas);
  }
  // Only the first '-' splits, so "1.0.0-rc-1" gets prerelease "rc-1", which is valid because '-'
  // is an identifier character.
  if (const auto guion = texto.find('-'); guion != std::string_view::npos) {
    v.pre = std::string(texto.substr(guion + 1));
    if (!identificadores_validos(v.pre, true)) return std::nullopt;
    texto = texto.substr(0, guion);
  }
  const auto p1 = texto.find('.');
  if (p1 == std::string_view::npos) return std::nullopt;
  const auto p2 = texto.find('.', p1 + 1);
  if (p2 == std::string_view::npos) return std::nullopt;
  const auto mayor = numero(texto.substr(0, p1));
  const auto menor = numero(texto.substr(p1 + 1, p2 - p1 - 1));
  const auto parche = numero(texto.substr(p2 + 1));
  if (!mayor || !menor || !parche) return std::nullopt;
  v.mayor = *mayor;
  v.menor = *menor;
  v.parche = *parche;
  return v;
}

}  // namespace zavel::contexto
