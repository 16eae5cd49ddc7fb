#include "archivos/columnas_para_la_pagina.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "archivos/columnas_por_diccionario.hpp"
#include "nucleo/recorrer_delimitado.hpp"

namespace zavel::archivos {

namespace {

struct Grupo {
  std::vector<std::string> nombres;
  std::vector<nucleo::ValoresDeMuestra> valores;
  std::string texto;
  bool reescrito = false;

  void hacer() {
    texto = nucleo::escribir_columnas(nombres, valores);
    reescrito = columnas_por_diccionario(texto);
  }
};

// Consecutive columns in `grupos` groups (fewer only with fewer columns) of about the same
// bytes, none empty.
std::vector<Grupo> agrupar(const std::vector<std::string>& nombres,
                           std::vector<nucleo::ValoresDeMuestra>& valores, unsigned grupos) {
  const std::size_t n = std::min(nombres.size(), valores.size());
  std::size_t total = 0;
  for (std::size_t c = 0; c < n; ++c) total += valores[c].json().size() + 1;
  const std::size_t k = std::clamp<std::size_t>(grupos, 1, std::max<std::size_t>(n, 1));
  std::vector<Grupo> r(1);
  std::size_t hechos = 0;
  for (std::size_t c = 0; c < n; ++c) {
    // A new group once those so far hold their share, or when each group left needs one of
    // the columns left.
    if (!r.back().nombres.empty() && r.size() < k &&
        (hechos * k >= total * r.size() || n - c == k - r.size())) {
      r.emplace_back();
    }
    hechos += valores[c].json().size() + 1;
    r.back().nombres.push_back(nombres[c]);
    r.back().valores.push_back(std::move(valores[c]));
  }
  return r;
}

}  // namespace

std::vector<std::string> columnas_para_la_pagina(const std::vector<std::string>& nombres,
                                                 std::vector<nucleo::ValoresDeMuestra> valores,
                                                 unsigned grupos) {
  auto g = agrupar(nombres, valores, grupos);
  std::vector<std::jthread> hilos;
  for (std::size_t i = 1; i < g.size(); ++i) {
    try {
      hilos.emplace_back([&grupo = g[i]] { grupo.hacer(); });
    } catch (const std::system_error&) {
      g[i].hacer();  // no thread to spare
    }
  }
  g[0].hacer();
  hilos.clear();
  std::vector<std::string> trozos;
  if (g.size() == 1) {
    trozos.push_back(std::move(g[0].texto));
    return trozos;
  }
  if (std::all_of(g.begin(), g.end(), [](const Grupo& x) { return x.reescrito; })) {
    // The lines of each group and the mark after the last: a line's end between groups.
    for (std::size_t i = 0; i < g.size(); ++i) {
      if (i + 1 < g.size()) g[i].texto.back() = '\n';
      trozos.push_back(std::move(g[i].texto));
    }
    return trozos;
  }
  // A text that is not the writer's: what it would be made whole.
  std::vector<nucleo::ValoresDeMuestra> todos;
  for (auto& grupo : g) {
    std::string().swap(grupo.texto);
    for (auto& v : grupo.valores) todos.push_back(std::move(v));
  }
  trozos.push_back(nucleo::escribir_columnas(nombres, todos));
  columnas_por_diccionario(trozos.back());
  return trozos;
}

}  // namespace zavel::archivos
