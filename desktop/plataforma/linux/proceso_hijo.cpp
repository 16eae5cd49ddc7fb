#include "plataforma/proceso_hijo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "plataforma/error_del_sistema.hpp"
#include "plataforma/proceso_actual.hpp"
#include "vigia.hpp"

extern char** environ;

namespace plataforma {

namespace {

// How long the end of a run waits for the supervisor to have killed and reaped everything.
constexpr auto kEsperaDelVigilante = std::chrono::seconds(2);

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

// Keeps a pipe end off 0-2: when the shell was started with a standard stream closed, a pipe
// may land there and the child's redirections would overwrite one another.
Descriptor fuera_de_los_estandar(Descriptor fd) {
  if (fd.numero() > 2) return fd;
  return Descriptor(fcntl(fd.numero(), F_DUPFD_CLOEXEC, 3));
}

// A pipe whose ends are closed unless handed on. Both ends close-on-exec, so a child started
// by another thread at the same moment does not inherit them and hold the pipe open.
struct Pipe {
  Descriptor leer;
  Descriptor escribir;

  zavel::Resultado<void> abrir() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return ultimo_error_del_sistema();
    Descriptor lectura(fds[0]);
    Descriptor escritura(fds[1]);
    leer = fuera_de_los_estandar(std::move(lectura));
    escribir = fuera_de_los_estandar(std::move(escritura));
    if (!leer.abierto() || !escribir.abierto()) return ultimo_error_del_sistema();
    return {};
  }
};

// Reads one whole report: the supervisor writes each in one piece, below PIPE_BUF.
ssize_t leer_entero(int fd, vigia::Registro& r) { return read(fd, &r, sizeof r); }

std::uint32_t estado_de(int codigo, int valor) {
  const auto v = static_cast<std::uint32_t>(valor);
  if (codigo == CLD_EXITED) return v;
  return 0u - v;  // a signal: reads as the negative signal number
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

  // Output, error, control (shell to supervisor) and status (supervisor to shell).
  Pipe salida, error, control, estado;
  for (Pipe* p : {&salida, &error, &control, &estado}) {
    if (auto r = p->abrir(); !r) return std::move(r).como_error();
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ruta->c_str()));
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const vigia::Encargo encargo{ruta->c_str(),
                               argv.data(),
                               environ,
                               carpeta.c_str(),
                               control.leer.numero(),
                               estado.escribir.numero(),
                               salida.escribir.numero(),
                               error.escribir.numero()};

  // No handler of the shell may run in the copy between the fork and its own signal set-up.
  sigset_t todas, antes;
  sigfillset(&todas);
  pthread_sigmask(SIG_SETMASK, &todas, &antes);
  const pid_t vigilante = _Fork();
  if (vigilante == 0) vigia::vigilar(encargo);
  const int numero = errno;
  pthread_sigmask(SIG_SETMASK, &antes, nullptr);
  if (vigilante < 0) return error_del_sistema(numero);
  for (Pipe* p : {&salida, &error, &estado}) p->escribir.cerrar();
  control.leer.cerrar();

  // The first report says whether the program started.
  vigia::Registro r;
  ssize_t n;
  do {
    n = leer_entero(estado.leer.numero(), r);
  } while (n < 0 && errno == EINTR);
  if (n != sizeof r || r.tipo != vigia::Registro::arrancado) {
    const int fallo_de_lectura = n < 0 ? errno : ECHILD;
    control.escribir.cerrar();
    estado.leer.cerrar();
    while (waitpid(vigilante, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (n == sizeof r && r.tipo == vigia::Registro::no_arranco) return error_del_sistema(r.a);
    return error_del_sistema(fallo_de_lectura);
  }
  for (Pipe* p : {&salida, &error, &estado}) fcntl(p->leer.numero(), F_SETFL, O_NONBLOCK);
  ProcesoHijo hijo(vigilante, std::move(salida.leer), std::move(error.leer),
                   std::move(control.escribir), std::move(estado.leer));
  return hijo;
}

ProcesoHijo::ProcesoHijo(ProcesoHijo&& otro) noexcept
    : vigia_(std::exchange(otro.vigia_, -1)),
      fds_(std::move(otro.fds_)),
      fd_control_(std::move(otro.fd_control_)),
      fd_estado_(std::move(otro.fd_estado_)),
      estado_(otro.estado_) {}

ProcesoHijo::~ProcesoHijo() {
  cerrar_pipes();
  if (vigia_ <= 0) return;
  detener_todo();
  // The supervisor closes its end of the status pipe as it exits, once all below is reaped.
  // Something stuck in the kernel could hold that up: then it is left to finish alone.
  const auto limite = std::chrono::steady_clock::now() + kEsperaDelVigilante;
  bool acabado = false;
  while (!acabado) {
    const auto resto =
        std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (resto.count() <= 0) break;
    pollfd p{fd_estado_.numero(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(resto.count())) < 0 && errno != EINTR) break;
    char basura[64];
    const ssize_t n = read(fd_estado_.numero(), basura, sizeof basura);
    acabado = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
  }
  fd_estado_.cerrar();
  const int opciones = acabado ? 0 : WNOHANG;
  while (waitpid(vigia_, nullptr, opciones) < 0 && errno == EINTR) {
  }
}

zavel::Resultado<std::optional<std::uint32_t>> ProcesoHijo::leer_estado(bool esperando) {
  while (!estado_) {
    if (esperando) {
      pollfd p{fd_estado_.numero(), POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return ultimo_error_del_sistema();
    }
    vigia::Registro r;
    const ssize_t n = leer_entero(fd_estado_.numero(), r);
    if (n == sizeof r) {
      if (r.tipo == vigia::Registro::termino) estado_ = estado_de(r.a, r.b);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (esperando) continue;
      return std::optional<std::uint32_t>();
    }
    if (n < 0) return ultimo_error_del_sistema();
    // The supervisor is gone without a word on the program: its status is lost, as a
    // child's is once someone else has reaped it.
    return error_del_sistema(ECHILD);
  }
  return estado_;
}

zavel::Resultado<std::optional<std::uint32_t>> ProcesoHijo::terminado() {
  return leer_estado(false);
}

zavel::Resultado<std::uint32_t> ProcesoHijo::esperar() {
  auto r = leer_estado(true);
  if (!r) return std::move(r).como_error();
  return **r;
}

void ProcesoHijo::detener_todo() { fd_control_.cerrar(); }

bool ProcesoHijo::pipes_abiertas() const { return fds_[0].abierto() || fds_[1].abierto(); }

void ProcesoHijo::cerrar_pipes() {
  fds_[0].cerrar();
  fds_[1].cerrar();
}

zavel::Resultado<void> ProcesoHijo::leer_hasta(std::chrono::steady_clock::time_point hasta,
                                               const Destino& salida, const Destino& error) {
  static constexpr std::size_t kTrozo = 64 * 1024;
  char trozo[kTrozo];
  std::optional<zavel::Error> primer_fallo;
  const Destino* destinos[2] = {&salida, &error};
  while (pipes_abiertas()) {
    pollfd vigilados[2];
    int cual[2];
    nfds_t n = 0;
    for (int i = 0; i < 2; ++i) {
      if (!fds_[i].abierto()) continue;
      vigilados[n] = pollfd{fds_[i].numero(), POLLIN, 0};
      cual[n++] = i;
    }
    const auto resto =
        std::chrono::ceil<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
    const int espera = static_cast<int>(std::clamp<std::int64_t>(resto.count(), 0, INT_MAX));
    if (poll(vigilados, n, espera) < 0) {
      if (errno == EINTR) continue;
      // Nothing can be read any more; closing lets the writer fail instead of blocking.
      primer_fallo = ultimo_error_del_sistema();
      cerrar_pipes();
      break;
    }
    for (nfds_t k = 0; k < n; ++k) {
      if (vigilados[k].revents == 0) continue;
      Descriptor& fd = fds_[cual[k]];
      const ssize_t leidos = read(fd.numero(), trozo, kTrozo);
      if (leidos > 0) {
        (*destinos[cual[k]])(std::string_view(trozo, static_cast<std::size_t>(leidos)));
      } else if (leidos == 0) {
        fd.cerrar();
      } else if (errno != EAGAIN && errno != EINTR) {
        if (!primer_fallo) primer_fallo = ultimo_error_del_sistema();
        fd.cerrar();
      }
    }
    if (std::chrono::steady_clock::now() >= hasta) break;
  }
  if (primer_fallo) return std::move(*primer_fallo);
  return {};
}

}  // namespace plataforma
