// Paths handed back to the page: text, with what is not valid Unicode replaced.
#pragma once

#include <string>
#include <string_view>

namespace zavel::archivos {

// The path's bytes as UTF-8 text, each ill-formed part replaced by U+FFFD. Pure, any thread.
std::string ruta_como_texto(std::string_view ruta);

// The path's last component; empty when it has none (the root, a trailing "..", an empty
// path). Trailing separators and "." components do not count. Pure, any thread.
std::string_view ultimo_componente(std::string_view ruta);

// The folder joined with a file name; no separator is added when the folder ends with one.
std::string unir(std::string_view carpeta, std::string_view nombre);

}  // namespace zavel::archivos
