#include "vigia.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "plataforma/descriptor.hpp"

namespace plataforma::vigia {

namespace {

void informar(int estado, Registro r) {
  while (write(estado, &r, sizeof r) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void no_arranco(int estado, int numero) {
  informar(estado, Registro{Registro::no_arranco, numero, 0});
  _exit(0);
}

void pausa(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1'000'000};
  while (nanosleep(&t, &t) < 0 && errno == EINTR) {
  }
}

void cerrar_rango(unsigned desde, unsigned hasta) {
  if (desde > hasta || close_range(desde, hasta, 0) == 0) return;
  // Kernels without close_range: one by one, up to the descriptor limit.
  rlimit limite{};
  unsigned tope = 65536;
  if (getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < tope) {
    tope = static_cast<unsigned>(limite.rlim_cur);
  }
  for (unsigned fd = desde; fd <= hasta && fd < tope; ++fd) close(static_cast<int>(fd));
}

// Closes every descriptor from 3 up but the four kept. The shell's descriptors copied by the
// fork would otherwise stay open here for the whole run (another run's pipes among them).
void cerrar_los_demas(int a, int b, int c, int d) {
  int guardar[4] = {a, b, c, d};
  for (int i = 1; i < 4; ++i) {
    for (int j = i; j > 0 && guardar[j - 1] > guardar[j]; --j) {
      const int t = guardar[j];
      guardar[j] = guardar[j - 1];
      guardar[j - 1] = t;
    }
  }
  unsigned desde = 3;
  for (int fd : guardar) {
    const auto f = static_cast<unsigned>(fd);
    if (f > desde) cerrar_rango(desde, f - 1);
    if (f + 1 > desde) desde = f + 1;
  }
  cerrar_rango(desde, ~0U);
}

// A decimal number made of the whole text, or -1.
long numero_de(const char* texto) {
  long n = 0;
  int cifras = 0;
  for (; *texto != '\0'; ++texto, ++cifras) {
    if (*texto < '0' || *texto > '9' || cifras > 9) return -1;
    n = n * 10 + (*texto - '0');
  }
  return cifras == 0 ? -1 : n;
}

// The parent's pid from /proc/<pid>/stat, or -1. The name in parentheses may hold anything,
// so the fields are read after its last ')'.
long padre_de(int proc, const char* pid) {
  char ruta[32];
  int i = 0;
  for (; pid[i] != '\0' && i < 20; ++i) ruta[i] = pid[i];
  const char sufijo[] = "/stat";
  for (char ch : sufijo) ruta[i++] = ch;
  const Descriptor fd(openat(proc, ruta, O_RDONLY | O_CLOEXEC));
  if (!fd.abierto()) return -1;
  char texto[512];
  ssize_t n;
  do {
    n = read(fd.numero(), texto, sizeof texto);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return -1;
  ssize_t cierre = n - 1;
  while (cierre >= 0 && texto[cierre] != ')') --cierre;
  // ") S 1234 ..."
  ssize_t p = cierre + 4;
  if (cierre < 0 || p >= n) return -1;
  long padre = 0;
  for (; p < n && texto[p] >= '0' && texto[p] <= '9'; ++p) padre = padre * 10 + (texto[p] - '0');
  return padre;
}

// SIGKILL to every process whose parent is this one.
void matar_hijos(pid_t yo) {
  const Descriptor proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc.abierto()) return;
  alignas(dirent64) char entradas[8192];
  for (;;) {
    const ssize_t n = getdents64(proc.numero(), entradas, sizeof entradas);
    if (n <= 0) break;
    for (ssize_t desde = 0; desde < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(entradas + desde);
      desde += e->d_reclen;
      const long pid = numero_de(e->d_name);
      if (pid > 0 && padre_de(proc.numero(), e->d_name) == yo) {
        kill(static_cast<pid_t>(pid), SIGKILL);
      }
    }
  }
}

// Reaps every child that has ended and reports the program's end once. False when no child
// is left at all.
bool recoger(pid_t programa, int estado, bool& informado) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG) != 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (info.si_pid == 0) return true;
    if (info.si_pid == programa && !informado) {
      informar(estado, Registro{Registro::termino, info.si_code, info.si_status});
      informado = true;
    }
  }
}

// Kills what is below, level by level: a killed process's children come here as orphans and
// fall in the next round. Ends when nothing is left to reap.
void acabar_con_todo(pid_t programa, int estado, bool& informado) {
  const pid_t yo = getpid();
  long espera = 1;
  for (;;) {
    matar_hijos(yo);
    if (!recoger(programa, estado, informado)) return;
    pausa(espera);
    if (espera < 50) espera *= 2;
  }
}

}  // namespace

void vigilar(const Encargo& encargo) {
  // Nothing of the shell's signal handling may run here.
  struct sigaction por_defecto {};
  por_defecto.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &por_defecto, nullptr);
  struct sigaction ignorar {};
  ignorar.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignorar, nullptr);  // a shell gone must not kill the cleanup
  sigset_t solo_hijos;
  sigemptyset(&solo_hijos);
  sigaddset(&solo_hijos, SIGCHLD);
  sigprocmask(SIG_SETMASK, &solo_hijos, nullptr);

  // Out of the shell's group: a Ctrl-C in its terminal must not end this before it has
  // ended what is below.
  setpgid(0, 0);
  // Nor does it keep the shell's standard streams: whoever reads the shell's output would
  // wait on this too.
  const int nulo = open("/dev/null", O_RDWR);
  if (nulo >= 0) {
    for (int fd = 0; fd < 3; ++fd) dup2(nulo, fd);
    if (nulo > 2) close(nulo);
  }
  cerrar_los_demas(encargo.control, encargo.estado, encargo.salida, encargo.error);
  prctl(PR_SET_NAME, kNombre);
  const int estado = encargo.estado;

  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) no_arranco(estado, errno);
  const int senales = signalfd(-1, &solo_hijos, SFD_CLOEXEC | SFD_NONBLOCK);
  if (senales < 0) no_arranco(estado, errno);
  int aviso[2];
  if (pipe2(aviso, O_CLOEXEC) != 0) no_arranco(estado, errno);

  const pid_t programa = _Fork();
  if (programa < 0) no_arranco(estado, errno);
  if (programa == 0) {
    // The program: a process group of its own, the null device as input, the two pipes as
    // output, every signal at its default and none blocked. What fails goes back by `aviso`.
    setpgid(0, 0);
    sigaction(SIGPIPE, &por_defecto, nullptr);
    const int nulo = open("/dev/null", O_RDONLY);
    bool bien = nulo >= 0 && dup2(nulo, 0) == 0 && dup2(encargo.salida, 1) == 1 &&
                dup2(encargo.error, 2) == 2 && chdir(encargo.carpeta) == 0;
    if (bien) {
      if (nulo > 2) close(nulo);
      for (int fd : {encargo.control, estado, senales, encargo.salida, encargo.error}) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      sigset_t ninguna;
      sigemptyset(&ninguna);
      sigprocmask(SIG_SETMASK, &ninguna, nullptr);
      execve(encargo.ruta, encargo.argv, encargo.envp);
    }
    const int numero = errno;
    while (write(aviso[1], &numero, sizeof numero) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  close(aviso[1]);
  close(encargo.salida);
  close(encargo.error);
  int numero = 0;
  ssize_t n;
  do {
    n = read(aviso[0], &numero, sizeof numero);
  } while (n < 0 && errno == EINTR);
  close(aviso[0]);
  if (n == sizeof numero) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(programa), &info, WEXITED) != 0 && errno == EINTR) {
    }
    no_arranco(estado, numero);
  }
  informar(estado, Registro{Registro::arrancado, programa, 0});

  bool informado = false;
  for (;;) {
    pollfd vigilados[2] = {{encargo.control, POLLIN, 0}, {senales, POLLIN, 0}};
    if (poll(vigilados, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (vigilados[1].revents != 0) {
      signalfd_siginfo leida;
      while (read(senales, &leida, sizeof leida) > 0) {
      }
      recoger(programa, estado, informado);
    }
    // A byte, the end of the pipe or an error: the shell is done with this run, or gone.
    if (vigilados[0].revents != 0) break;
  }
  acabar_con_todo(programa, estado, informado);
  _exit(0);
}

}  // namespace plataforma::vigia
