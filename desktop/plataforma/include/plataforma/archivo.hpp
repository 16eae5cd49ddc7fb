// Files opened on the page's behalf: opened once, known by what was opened, never reopened by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/descriptor.hpp"
#include "zavel/resultado.hpp"

namespace plataforma {

// What a path names. `otra` is a pipe, a socket or a device: nothing with an end that a
// reading can count on, and nothing a write should go through.
enum class ClaseDeArchivo { corriente, carpeta, otra };

struct Metadatos {
  std::uint64_t tamano = 0;
  ClaseDeArchivo clase = ClaseDeArchivo::corriente;
  // Last write in whole milliseconds since 1970 (truncated); nothing when earlier than 1970.
  // The Windows rule this stands for counts 100-ns ticks since 1601.
  std::optional<std::uint64_t> modificado_ms;
};

// Metadata of a path, links followed. The error is "{message} (os error {n})". Any thread;
// touches the file system.
zavel::Resultado<Metadatos> metadatos(const std::string& ruta);

// A file opened once. Opening takes no access: nothing is read, nothing waits (a pipe with no
// writer, a device) and a device is not touched. The canonical path comes from the open
// descriptor, so it names what was opened, not what the name means now; the same descriptor
// is read later (on Windows: the final path of the open handle, all three share modes). Other
// programs may keep reading, writing, renaming or deleting the file meanwhile. Closed when
// destroyed. One thread at a time; every call may block on the disk, so keep it off the main
// thread and off the task workers.
class ArchivoDeLectura {
 public:
  // Links followed.
  static zavel::Resultado<ArchivoDeLectura> abrir(const std::string& ruta);

  // Canonical path of what was opened (absolute, links resolved). A file deleted since the
  // open has a form that matches no grant.
  const std::string& ruta() const { return ruta_; }
  // Taken from the descriptor at the open.
  const Metadatos& metadatos() const { return metadatos_; }

  // Opens the file for reading through its descriptor (not by name), unless done already; the
  // first read does it otherwise. Only a regular file can be read: a folder fails as the system
  // fails reading one ("Is a directory"), anything else with "Invalid argument".
  zavel::Resultado<void> preparar_lectura();
  // Moves to `desde` bytes from the start.
  zavel::Resultado<void> posicionar(std::uint64_t desde);
  // Up to `n` bytes; 0 at the end. An interrupted read is retried.
  zavel::Resultado<std::size_t> leer(void* destino, std::size_t n);
  // Everything from the current position to the end, in a buffer reserved at the size found
  // at the open, plus one byte so the end is seen without growing. A file that grew since is
  // followed, but not past `tope` bytes: more than `tope` bytes back says the file is larger
  // than that by now, and the rest is not read (a file that keeps growing would never end).
  zavel::Resultado<std::string> leer_todo(std::uint64_t tope);
  // A second handle on what was opened (not by name), with a position of its own at the start:
  // for reading the file on two threads at once, one handle each. Its metadata are these. On
  // the thread that uses this one.
  zavel::Resultado<ArchivoDeLectura> otra_lectura() const;

 private:
  friend class CarpetaAbierta;
  ArchivoDeLectura(Descriptor fd, std::string ruta, const Metadatos& m)
      : fd_(std::move(fd)), ruta_(std::move(ruta)), metadatos_(m) {}
  zavel::Resultado<int> legible();

  Descriptor fd_;       // no access: what was opened
  Descriptor legible_;  // the same file open for reading, once asked for
  std::string ruta_;
  Metadatos metadatos_;
};

// Why an open or a write beneath a folder failed: `fuera` when the name, or a link on its way,
// leads out of the folder (the outside is then never opened, read or changed); otherwise the
// system's "{message} (os error {n})".
template <class T>
struct Debajo {
  zavel::Resultado<T> resultado;
  bool fuera = false;
};

// Where a write beneath a folder lands: the folder that holds the final name and that name.
// What was there stays until a complete new file is renamed over it. Any thread, one at a time;
// writing blocks on the disk.
class DestinoDeEscritura {
 public:
  // What the name held when it was found: nothing (a new file), or a regular file. A folder,
  // pipe, socket or device is reported here and never written.
  std::optional<ClaseDeArchivo> existente() const { return existente_; }

  // Writes every byte to a new file beside the destination (same folder, a unique name,
  // created exclusively), flushes it, and renames it over the destination. On failure the new
  // file is removed and the destination is left as it was. A pipe, socket or device is refused
  // ("Invalid argument"), a folder as the system refuses writing one ("Is a directory").
  zavel::Resultado<void> escribir(std::string_view bytes) const;

 private:
  friend class CarpetaAbierta;
  DestinoDeEscritura(Descriptor carpeta, std::string nombre,
                     std::optional<ClaseDeArchivo> existente, unsigned modo)
      : carpeta_(std::move(carpeta)),
        nombre_(std::move(nombre)),
        existente_(existente),
        modo_(modo) {}
  Descriptor carpeta_;
  std::string nombre_;
  std::optional<ClaseDeArchivo> existente_;
  unsigned modo_;
};

// A folder opened once: names are looked up beneath it, never through a link that leads out
// (openat2 with RESOLVE_BENEATH where the kernel has it, otherwise a walk one component at a
// time that never follows a link blindly). Links that stay inside are followed. The Windows
// rule this stands for is a name joined to the folder's final path. Any thread, one at a time;
// blocks on the disk.
class CarpetaAbierta {
 public:
  // Links followed. A path that is not a folder opens all the same: `es_carpeta` tells, and
  // names beneath it are then simply not found.
  static zavel::Resultado<CarpetaAbierta> abrir(const std::string& ruta);

  const std::string& ruta() const { return ruta_; }  // canonical, from the descriptor
  bool es_carpeta() const { return es_carpeta_; }

  // `nombre` (one component or a relative path) beneath the folder, opened as
  // ArchivoDeLectura::abrir opens.
  Debajo<ArchivoDeLectura> abrir_archivo(std::string_view nombre) const;

  // Where writing `nombre` lands: a link that stays inside leads to its target; a missing name
  // is a new file there.
  Debajo<DestinoDeEscritura> destino(std::string_view nombre) const;

 private:
  CarpetaAbierta(Descriptor fd, std::string ruta, bool es_carpeta)
      : fd_(std::move(fd)), ruta_(std::move(ruta)), es_carpeta_(es_carpeta) {}
  Descriptor fd_;
  std::string ruta_;
  bool es_carpeta_;
};

namespace detalle {
// Opens `relativa` beneath the folder descriptor `raiz` without openat2, one component at a
// time (the fallback for kernels without it); O_PATH, close-on-exec. Nothing open with errno
// set, EXDEV for a way out. Exposed for tests.
Descriptor abrir_debajo_paso_a_paso(int raiz, std::string_view relativa);
}  // namespace detalle

}  // namespace plataforma
