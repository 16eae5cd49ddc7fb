#include "plataforma/abrir_con_el_sistema.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "plataforma/error_del_sistema.hpp"

extern char** environ;

namespace plataforma {

zavel::Resultado<void> abrir_con_el_sistema(const std::string& que) {
  std::string programa = "xdg-open";
  std::string argumento = que;
  char* argv[] = {programa.data(), argumento.data(), nullptr};
  pid_t hijo = 0;
  const int error = ::posix_spawnp(&hijo, programa.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) return error_del_sistema(error);
  // Nobody waits for the opener, yet its exit status must be collected. A detached thread
  // does that; it may sleep as long as the opener runs (some run the browser in the
  // foreground), which costs a thread, not the caller.
  try {
    std::thread([hijo] {
      int estado = 0;
      while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // The opener did start; without a thread its status is only collected at exit.
  }
  return {};
}

}  // namespace plataforma
