// Canonical paths and path equality, as the granted-path set needs them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

// The canonical form of an existing path: absolute, links resolved (realpath). nullopt when
// the path does not exist or cannot be resolved. The Windows rule this stands for is the final
// path of an open handle. Any thread; touches the file system.
std::optional<std::string> forma_canonica(const std::string& ruta);

// Whether a path is a canonical form or a text as received (canonicalisation failed).
enum class FormaDeRuta { canonica, recibida };

// The key under which two paths are equal: component by component, bytes exact, where
// repeated and trailing separators do not count ("/a//b/" and "/a/b" share one key). A
// canonical form never equals a path as received: the Windows canonical form carries the
// "\\?\" prefix and a prefix compares by its kind, so a granted file that has since gone
// (its request no longer canonicalises) matches nothing there, and so nothing here. Pure, any
// thread.
std::string clave_de_ruta(std::string_view ruta, FormaDeRuta forma);

// The path's last component, or nothing when it ends without a name (the root, "..", or an
// empty path). Trailing separators and "." components do not count: "a/b.csv/" and "a/b.csv/."
// end in "b.csv". Pure, any thread.
std::optional<std::string_view> componente_final(std::string_view ruta);

}  // namespace plataforma
