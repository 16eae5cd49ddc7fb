// Starting a program as a child process with both output streams captured through pipes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/descriptor.hpp"
#include "zavel/resultado.hpp"

namespace plataforma {

// The description of a lookup that found no program file.
inline constexpr std::string_view kProgramaNoEncontrado = "program not found";

// Finds a program by its bare name: the first executable regular file of that name in the
// folder of the shell's own executable, then in the folders of PATH in their order (empty
// entries skipped). No suffix is appended. The Windows rule this stands for appends ".exe"
// and looks in the own folder, the system folder, the Windows folder, then PATH. The result
// is an absolute path. Any thread; reads the environment and the file system.
std::optional<std::string> buscar_programa(std::string_view nombre);

// A started program. Standard input is the null device, standard output and standard error
// go to two separate pipes that this object reads; the environment is the shell's own and no
// shell is involved. The program runs in a process group of its own, below a small
// supervising process that it never sees: a child subreaper, so whatever the program starts
// stays below it, even what leaves the group (setsid, double fork), and is ended with it.
//
// Not thread-safe: one thread owns an object for its whole life. Destroying it closes the
// pipes and ends everything that is left of the program and what it started, the way a job
// is closed; it waits for that (a couple of seconds at most).
class ProcesoHijo {
 public:
  // Receives bytes read from one stream.
  using Destino = std::function<void(std::string_view)>;

  // Looks `programa` up with buscar_programa and starts it with `argumentos` (argv[0] is the
  // program's path) in the working folder `carpeta`. The error is kProgramaNoEncontrado or
  // the system's description of the failure.
  static zavel::Resultado<ProcesoHijo> lanzar(std::string_view programa,
                                              const std::vector<std::string>& argumentos,
                                              const std::string& carpeta);

  ProcesoHijo(ProcesoHijo&& otro) noexcept;
  ProcesoHijo& operator=(ProcesoHijo&&) = delete;
  ProcesoHijo(const ProcesoHijo&) = delete;
  ProcesoHijo& operator=(const ProcesoHijo&) = delete;
  ~ProcesoHijo();

  // Asks without waiting whether the program has ended: nothing while it runs, else its
  // exit status as the Windows rule gives it, an unsigned 32-bit value. Here that is the
  // exit code (0-255), or 2^32 minus the signal number when a signal ended it, so that read
  // as signed it is the negative signal number. Fails when the supervising process is gone
  // without telling (then the program's status is lost).
  zavel::Resultado<std::optional<std::uint32_t>> terminado();

  // Waits until the program has ended and gives its status as terminado() does.
  zavel::Resultado<std::uint32_t> esperar();

  // Kills the program and everything it started, at once (SIGKILL), whether or not it left
  // the program's process group. Does not wait; esperar() then gives the program's status.
  // Harmless once everything has ended.
  void detener_todo();

  // Reads both pipes into their destinations until `hasta` or until both have reached
  // their end, whichever comes first. A pipe that fails to read is closed and the first such
  // failure is returned after the pass; the other pipe keeps being read on later calls.
  zavel::Resultado<void> leer_hasta(std::chrono::steady_clock::time_point hasta,
                                    const Destino& salida, const Destino& error);

  // True while at least one pipe has not reached its end.
  bool pipes_abiertas() const;

  // Closes both pipes; the program then gets an error (or SIGPIPE) when it writes.
  void cerrar_pipes();

 private:
  ProcesoHijo(int vigia, Descriptor salida, Descriptor error, Descriptor control, Descriptor estado)
      : vigia_(vigia),
        fds_{std::move(salida), std::move(error)},
        fd_control_(std::move(control)),
        fd_estado_(std::move(estado)) {}

  zavel::Resultado<std::optional<std::uint32_t>> leer_estado(bool esperando);

  int vigia_ = -1;                 // the supervising process, a child of the shell
  std::array<Descriptor, 2> fds_;  // the program's standard output and standard error
  Descriptor fd_control_;          // closing it tells the supervisor to end everything
  Descriptor fd_estado_;           // the supervisor's reports
  std::optional<std::uint32_t> estado_;
};

}  // namespace plataforma
