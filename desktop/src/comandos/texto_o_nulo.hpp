// The reply of a command that answers a text or nothing.
#pragma once

#include <optional>
#include <string>

namespace zavel::comandos {

// null, or the text as one JSON string. Only the quotation mark, the backslash and U+0000 to
// U+001F are escaped (\b \t \n \f \r, else \u00xx); the solidus, U+007F and everything above
// stay as they are. The text must be UTF-8. Cannot fail.
std::string escribir_texto_o_nulo(std::optional<std::string> texto);

}  // namespace zavel::comandos
