#include "plataforma/proceso_hijo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "plataforma/error_del_sistema.hpp"
#include "plataforma/proceso_actual.hpp"

extern char** environ;

namespace plataforma {

namespace {

bool es_programa(const std::string& ruta) {
  struct stat st {};
  return stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(ruta.c_str(), X_OK) == 0;
}

// The folder as the lookup should read it: a relative PATH entry means the shell's current
// folder, and the child resolves nothing itself since it starts in the run folder.
std::string absoluta(std::string carpeta) {
  if (!carpeta.empty() && carpeta.front() == '/') return carpeta;
  char actual[PATH_MAX];
  if (getcwd(actual, sizeof actual) == nullptr) return carpeta;
  return std::string(actual) + "/" + carpeta;
}

void cerrar(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Keeps a pipe end off 0-2: when the shell was started with a standard stream closed, a pipe
// may land there and the child's redirections would overwrite one another.
int fuera_de_los_estandar(int fd) {
  if (fd > 2) return fd;
  const int otro = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return otro;
}

// Both ends close-on-exec, so a child started by another thread at the same moment does not
// inherit them and hold the pipe open.
zavel::Resultado<void> abrir_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return zavel::fallo(descripcion_del_ultimo_error());
  fds[0] = fuera_de_los_estandar(fds[0]);
  fds[1] = fuera_de_los_estandar(fds[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    const int e = errno;
    cerrar(fds[0]);
    cerrar(fds[1]);
    return zavel::fallo(descripcion_de_error(e));
  }
  return {};
}

std::uint32_t estado_de(const siginfo_t& info) {
  const auto valor = static_cast<std::uint32_t>(info.si_status);
  if (info.si_code == CLD_EXITED) return valor;
  return 0u - valor;  // a signal: reads as the negative signal number
}

}  // namespace

std::optional<std::string> buscar_programa(std::string_view nombre) {
  const std::string archivo(nombre);
  if (archivo.empty() || archivo.find('/') != std::string::npos) return std::nullopt;
  if (auto propia = carpeta_del_ejecutable()) {
    std::string ruta = *propia + "/" + archivo;
    if (es_programa(ruta)) return ruta;
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view resto(path);
  while (true) {
    const auto dos_puntos = resto.find(':');
    const std::string_view entrada = resto.substr(0, dos_puntos);
    if (!entrada.empty()) {
      std::string ruta = absoluta(std::string(entrada)) + "/" + archivo;
      if (es_programa(ruta)) return ruta;
    }
    if (dos_puntos == std::string_view::npos) break;
    resto.remove_prefix(dos_puntos + 1);
  }
  return std::nullopt;
}

zavel::Resultado<ProcesoHijo> ProcesoHijo::lanzar(std::string_view programa,
                                                  const std::vector<std::string>& argumentos,
                                                  const std::string& carpeta) {
  const auto ruta = buscar_programa(programa);
  if (!ruta) return zavel::fallo(std::string(kProgramaNoEncontrado));

  int salida[2];
  int error[2];
  if (auto r = abrir_pipe(salida); !r) return std::move(r).como_error();
  if (auto r = abrir_pipe(error); !r) {
    cerrar(salida[0]);
    cerrar(salida[1]);
    return std::move(r).como_error();
  }

  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&acciones, salida[1], 1);
  posix_spawn_file_actions_adddup2(&acciones, error[1], 2);
  posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());

  // A group of its own, so one kill reaches what the program starts. A signal the shell
  // ignores, or the calling thread blocks, would stay so in the child: it starts with none
  // blocked and every disposition at its default.
  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  posix_spawnattr_setflags(&atributos,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&atributos, 0);
  sigset_t ninguna;
  sigemptyset(&ninguna);
  posix_spawnattr_setsigmask(&atributos, &ninguna);
  sigset_t todas;
  sigfillset(&todas);
  posix_spawnattr_setsigdefault(&atributos, &todas);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ruta->c_str()));
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int r = posix_spawn(&pid, ruta->c_str(), &acciones, &atributos, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&atributos);
  cerrar(salida[1]);
  cerrar(error[1]);
  if (r != 0) {
    cerrar(salida[0]);
    cerrar(error[0]);
    return zavel::fallo(descripcion_de_error(r));
  }
  fcntl(salida[0], F_SETFL, O_NONBLOCK);
  fcntl(error[0], F_SETFL, O_NONBLOCK);
  return ProcesoHijo(pid, salida[0], error[0]);
}

ProcesoHijo::ProcesoHijo(ProcesoHijo&& otro) noexcept
    : pid_(otro.pid_), fds_{otro.fds_[0], otro.fds_[1]}, ha_terminado_(otro.ha_terminado_) {
  otro.pid_ = -1;
  otro.fds_[0] = -1;
  otro.fds_[1] = -1;
}

ProcesoHijo::~ProcesoHijo() {
  cerrar_pipes();
  if (pid_ <= 0) return;
  if (ha_terminado_) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  } else {
    waitpid(pid_, nullptr, WNOHANG);
  }
}

zavel::Resultado<std::optional<std::uint32_t>> ProcesoHijo::terminado() {
  siginfo_t info{};
  // WNOWAIT keeps the ended program as a zombie: its pid, and so its group id, stay ours
  // until the destructor reaps it, so a later group kill cannot hit a stranger.
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return zavel::fallo(descripcion_del_ultimo_error());
  }
  if (info.si_pid == 0) return std::optional<std::uint32_t>();
  ha_terminado_ = true;
  return std::optional<std::uint32_t>(estado_de(info));
}

zavel::Resultado<std::uint32_t> ProcesoHijo::esperar() {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return zavel::fallo(descripcion_del_ultimo_error());
  }
  ha_terminado_ = true;
  return estado_de(info);
}

zavel::Resultado<void> ProcesoHijo::detener_grupo() {
  if (pid_ <= 0) return {};
  if (kill(-pid_, SIGKILL) != 0) return zavel::fallo(descripcion_del_ultimo_error());
  return {};
}

bool ProcesoHijo::pipes_abiertas() const { return fds_[0] >= 0 || fds_[1] >= 0; }

void ProcesoHijo::cerrar_pipes() {
  cerrar(fds_[0]);
  cerrar(fds_[1]);
}

zavel::Resultado<void> ProcesoHijo::leer_hasta(std::chrono::steady_clock::time_point hasta,
                                               const Destino& salida, const Destino& error) {
  static constexpr std::size_t kTrozo = 64 * 1024;
  char trozo[kTrozo];
  std::optional<std::string> primer_fallo;
  const Destino* destinos[2] = {&salida, &error};
  while (pipes_abiertas()) {
    pollfd vigilados[2];
    int cual[2];
    nfds_t n = 0;
    for (int i = 0; i < 2; ++i) {
      if (fds_[i] < 0) continue;
      vigilados[n] = pollfd{fds_[i], POLLIN, 0};
      cual[n++] = i;
    }
    const auto resto =
        std::chrono::ceil<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
    const int espera = static_cast<int>(std::clamp<std::int64_t>(resto.count(), 0, INT_MAX));
    if (poll(vigilados, n, espera) < 0) {
      if (errno == EINTR) continue;
      // Nothing can be read any more; closing lets the writer fail instead of blocking.
      primer_fallo = descripcion_del_ultimo_error();
      cerrar_pipes();
      break;
    }
    for (nfds_t k = 0; k < n; ++k) {
      if (vigilados[k].revents == 0) continue;
      int& fd = fds_[cual[k]];
      const ssize_t leidos = read(fd, trozo, kTrozo);
      if (leidos > 0) {
        (*destinos[cual[k]])(std::string_view(trozo, static_cast<std::size_t>(leidos)));
      } else if (leidos == 0) {
        cerrar(fd);
      } else if (errno != EAGAIN && errno != EINTR) {
        if (!primer_fallo) primer_fallo = descripcion_del_ultimo_error();
        cerrar(fd);
      }
    }
    if (std::chrono::steady_clock::now() >= hasta) break;
  }
  if (primer_fallo) return zavel::fallo(std::move(*primer_fallo));
  return {};
}

}  // namespace plataforma
