#include "comandos/texto_o_nulo.hpp"

#include <nlohmann/json.hpp>

namespace zavel::comandos {

std::string escribir_texto_o_nulo(std::optional<std::string> texto) {
  if (!texto) return "null";
  // nlohmann's string escaping is exactly the rule above when ensure_ascii is off.
  return nlohmann::json(std::move(*texto))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zavel::comandos
