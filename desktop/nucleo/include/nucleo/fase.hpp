// Phases of a file reading, in the order they run, with their texts for the page.
#pragma once

#include <string_view>

namespace nucleo {

enum class Fase { huella, tabla };

// "huella" or "tabla", the `fase` member of a progress report.
std::string_view texto_de_fase(Fase fase);
// The label the user reads for the phase.
std::string_view rotulo_de_fase(Fase fase);

}  // namespace nucleo
