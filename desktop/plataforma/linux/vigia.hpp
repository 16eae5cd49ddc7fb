// The supervising process of one program run. The shell forks it; it becomes a child
// subreaper, starts the program, reports how the program ended, and when told (or when the
// shell is gone) kills everything below it, also what left the program's process group
// (setsid, double fork), and reaps it all before it exits.
//
// Internal to the Linux backend.
#pragma once

#include <cstdint>

namespace plataforma::vigia {

// One report of the supervisor to the shell, written whole in one write to the status pipe.
struct Registro {
  enum Tipo : std::int32_t { arrancado = 1, no_arranco = 2, termino = 3 };
  std::int32_t tipo = 0;
  std::int32_t a = 0;  // arrancado: the program's pid; no_arranco: errno; termino: si_code
  std::int32_t b = 0;  // termino: si_status
};

// Everything the supervisor needs, prepared before the fork: it must not allocate.
struct Encargo {
  const char* ruta;     // the program's absolute path
  char* const* argv;    // null-terminated
  char* const* envp;    // null-terminated
  const char* carpeta;  // the program's working folder
  int control;          // read end: a byte or its end means "end everything now"
  int estado;           // write end of the status pipe
  int salida;           // write end for the program's standard output
  int error;            // write end for the program's standard error
};

// The body of the forked supervisor. It runs in a copy of a multithreaded process, so it
// makes system calls only: no allocation, no lock, no stdio. Never returns.
[[noreturn]] void vigilar(const Encargo& encargo);

// The supervisor's name in the process list.
inline constexpr const char* kNombre = "zavel-vigia";

}  // namespace plataforma::vigia
