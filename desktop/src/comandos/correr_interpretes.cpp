#include "comandos/correr_interpretes.hpp"

namespace zavel::comandos {

namespace {

// The hints speak of Windows on purpose: there the usual traps are the store alias and a
// missing PATH entry, and the page shows the same sentence everywhere.
constexpr std::string_view kPistaPython =
    " · En Windows, «python3» a secas es el alias de la Microsoft Store y no ejecuta nada; "
    "hace falta Python instalado o el lanzador «py».";
constexpr std::string_view kPistaR =
    " · En Windows el instalador de R no añade Rscript al PATH: hay que añadir la carpeta bin "
    "de R a mano.";
static_assert(kPistaPython.size() == 138);
static_assert(kPistaR.size() == 104);

}  // namespace

std::optional<FilaDeInterprete> programa(std::string_view interprete) {
  if (interprete == "python") {
    return FilaDeInterprete{{"python", "py"}, "analisis.py", "Python", std::string(kPistaPython)};
  }
  if (interprete == "r") {
    return FilaDeInterprete{{"Rscript"}, "analisis.R", "R", std::string(kPistaR)};
  }
  return std::nullopt;
}

}  // namespace zavel::comandos
