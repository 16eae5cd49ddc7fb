#include "plataforma/volver_a_ejecutar.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

zavel::Resultado<void> volver_a_ejecutar() {
  // The arguments as the kernel recorded them: NUL-terminated, one after another.
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  const std::string linea{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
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

}  // namespace plataforma
