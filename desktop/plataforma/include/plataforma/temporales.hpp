// The system's temporary folder and the few file operations a private run folder needs.
#pragma once

#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace plataforma {

// The system's temporary folder: TMPDIR when set and not empty, else "/tmp". The Windows
// rule this stands for is GetTempPath. Any thread; reads the environment.
std::string carpeta_temporal();

// Creates the folder `ruta` exclusively, readable by the user alone. True when created,
// false when the name already exists (whatever it names); the error is the system's
// description of any other failure. Any thread.
zavel::Resultado<bool> crear_carpeta_exclusiva(const std::string& ruta);

}  // namespace plataforma
