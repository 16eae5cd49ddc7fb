// The sample's columns as the page takes them in best. Each column goes as a JSON text of its
// own, one a line, so that the page's process makes a string and parses it per column rather
// than one string of them all (which it makes by way of a buffer twice its size). A column of
// few distinct values goes as those values once and the index of each row's value among them,
// so that the page's process makes each text once rather than once a row: fresh memory is what
// that process spends most on. The page's core script rebuilds the very same list.
#pragma once

#include <string>

namespace zavel::archivos {

// The mark a part's text ends with when it comes in this form: no JSON text ends with it.
inline constexpr char kMarcaDeDiccionario = '#';

// Rewrites, in place, the columns' JSON text [{"nombre":..,"valores":["..",..]},..] as the
// nucleo writer gives it: the list's members one a line, each column whose distinct values are
// at most half of its values as "valores":{"d":[the distinct values, in order of first
// appearance],"i":[the index of each value]}, and kMarcaDeDiccionario after the last line.
// False, with the text as it was, for an empty list or a text that is not the writer's. The
// text never grows, so no new memory is taken for it.
bool columnas_por_diccionario(std::string& columnas);

}  // namespace zavel::archivos
