// The closed rule of file names a project folder may hold: kinds by extension, and nothing that
// could leave the folder (no separator, parent step, drive or stream colon, control character).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zavel::archivos {

inline constexpr std::string_view kManifiesto = ".zavel-manifiesto.json";
inline constexpr std::size_t kLargoMaximoDeNombre = 128;

// True when the text holds a control character: U+0000..U+001F or U+007F..U+009F (the latter
// encoded in UTF-8 as C2 80..C2 9F). Pure, any thread.
bool es_control(std::string_view texto) noexcept;

// A name split at its last dot.
struct Extension {
  std::string_view tallo;      // before the last dot
  std::string_view extension;  // after it
};

// Nothing when the name has no dot. Pure, any thread.
std::optional<Extension> extension_de(std::string_view nombre) noexcept;

// ASCII letters, digits, space, '-' and '_'. Pure, any thread.
bool es_caracter_de_nombre(char c) noexcept;

// True when a project command may read or write a file of this name inside the project folder.
// Looks only at the text: no disk, no allocation. Pure, any thread.
bool nombre_de_proyecto(std::string_view nombre) noexcept;

}  // namespace zavel::archivos
