#include "plataforma/volver_a_ejecutar.hpp"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

// The arguments as the kernel recorded them: NUL-terminated, one after another. The stream is
// closed here: it is not close-on-exec, and the new run would inherit it.
std::string argumentos_registrados() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The parent's id in a /proc/<pid>/stat line: the second field after the name, which ends at
// the last ')'.
std::optional<long> padre_en_stat(const std::string& linea) {
  const auto cierre = linea.rfind(')');
  if (cierre == std::string::npos || cierre + 4 >= linea.size()) return std::nullopt;
  // ") S 1234 ..."
  const char* inicio = linea.c_str() + cierre + 4;
  char* fin = nullptr;
  const long padre = std::strtol(inicio, &fin, 10);
  if (fin == inicio) return std::nullopt;
  return padre;
}

}  // namespace

zavel::Resultado<void> volver_a_ejecutar() {
  const std::string linea = argumentos_registrados();
  std::vector<char*> argv;
  for (std::size_t i = 0; i < linea.size();) {
    argv.push_back(const_cast<char*>(linea.c_str() + i));
    const auto fin = linea.find('\0', i);
    if (fin == std::string::npos) break;
    i = fin + 1;
  }
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  return ultimo_error_del_sistema();
}

void recoger_hijos_heredados() {
  const long yo = static_cast<long>(::getpid());
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  std::vector<pid_t> hijos;
  while (const dirent* e = ::readdir(proc)) {
    char* fin = nullptr;
    const long pid = std::strtol(e->d_name, &fin, 10);
    if (fin == e->d_name || *fin != '\0' || pid <= 0) continue;
    std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
    std::string stat;
    std::getline(f, stat);
    if (padre_en_stat(stat) == yo) hijos.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  for (const pid_t hijo : hijos) {
    try {
      std::thread([hijo] {
        while (::waitpid(hijo, nullptr, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error&) {
      // Without a thread this one stays unreaped until the process ends.
    }
  }
}

}  // namespace plataforma
