#include "proceso.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace prueba_llavero {

Corrida correr(const std::vector<std::string>& argv,
               const std::vector<std::string>& entorno_extra) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> entorno;
  for (char** e = environ; *e != nullptr; ++e) entorno.push_back(*e);
  for (const auto& e : entorno_extra) entorno.push_back(const_cast<char*>(e.c_str()));
  entorno.push_back(nullptr);

  int tubo[2];
  if (pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 2);
  pid_t pid = 0;
  int r = posix_spawn(&pid, args[0], &acciones, nullptr, args.data(), entorno.data());
  posix_spawn_file_actions_destroy(&acciones);
  close(tubo[1]);
  if (r != 0) {
    close(tubo[0]);
    throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(r));
  }
  Corrida corrida;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(tubo[0], buffer, sizeof buffer);
    if (n > 0) {
      corrida.salida.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(tubo[0]);
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  corrida.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  return corrida;
}

}  // namespace prueba_llavero
