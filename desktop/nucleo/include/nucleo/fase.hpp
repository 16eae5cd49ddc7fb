// Phases of a file reading, in the order they run.
#pragma once

#include <string_view>

namespace nucleo {

enum class Fase { huella, tabla };

}  // namespace nucleo
