// Runs a program to the end and keeps what it wrote, for tests.
#pragma once

#include <string>
#include <vector>

namespace prueba_llavero {

struct Corrida {
  int estado = -1;     // exit status, -1 when it did not exit normally
  std::string salida;  // standard output and standard error, interleaved
};

// argv[0] is the program's path. `entorno_extra` ("NAME=value") is added to this process's
// environment.
Corrida correr(const std::vector<std::string>& argv,
               const std::vector<std::string>& entorno_extra = {});

}  // namespace prueba_llavero
