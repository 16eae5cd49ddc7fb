// The sample's columns in the page's form (see columnas_por_diccionario.hpp), made on several
// threads at once: what stands between a complete sample and the page starting to take it in.
#pragma once

#include <string>
#include <vector>

#include "nucleo/lector_csv.hpp"

namespace zavel::archivos {

// The text columnas_por_diccionario makes of escribir_columnas(nombres, valores), as pieces to
// be joined in order: each group of consecutive columns is written and rewritten on a thread of
// its own, up to `grupos` of them (this thread among them), and each is a piece.
std::vector<std::string> columnas_para_la_pagina(const std::vector<std::string>& nombres,
                                                 std::vector<nucleo::ValoresDeMuestra> valores,
                                                 unsigned grupos);

}  // namespace zavel::archivos
