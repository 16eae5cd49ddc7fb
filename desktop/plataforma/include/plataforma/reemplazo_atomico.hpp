// Replacing a file's content all at once: readers see the old file or the new, never a mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/descriptor.hpp"
#include "zavel/resultado.hpp"

namespace plataforma {

// A replacement under way: a new file beside the destination (same folder, readable and
// writable by its owner only) that is written piece by piece, can be read back, and is then
// renamed over the destination. Removed when destroyed unless it was put in place. One thread at
// a time; every call may block on the disk. Errors are "{message} (os error {n})".
// On Windows: a new file in the same folder, then ReplaceFileW / MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
class ReemplazoAtomico {
 public:
  // Fails when `destino` does not exist or its folder refuses a new file.
  static zavel::Resultado<ReemplazoAtomico> empezar(const std::string& destino);

  ReemplazoAtomico(ReemplazoAtomico&& otro) noexcept;
  ReemplazoAtomico& operator=(ReemplazoAtomico&&) = delete;
  ReemplazoAtomico(const ReemplazoAtomico&) = delete;
  ~ReemplazoAtomico();

  // The new file's path, beside the destination.
  const std::string& ruta() const { return ruta_; }

  // Appends to the new file.
  zavel::Resultado<void> escribir(std::string_view datos);

  // Up to `n` bytes of the new file from `desde`; 0 at its end.
  zavel::Resultado<std::size_t> leer(std::uint64_t desde, void* destino, std::size_t n) const;

  // Gives the new file the destination's permission bits, flushes it to disk and renames it over
  // the destination. On failure the destination is untouched and the new file is removed.
  zavel::Resultado<void> colocar() &&;

 private:
  ReemplazoAtomico(Descriptor fd, std::string ruta, std::string destino)
      : fd_(std::move(fd)), ruta_(std::move(ruta)), destino_(std::move(destino)) {}
  void descartar();

  Descriptor fd_;
  std::string ruta_;
  std::string destino_;
};

// Whether a program's own file may be replaced in place by the program itself.
// `del_sistema`: it lives where the system's package manager installs programs (under /usr other
// than /usr/local, or /bin, /sbin, /lib, /lib64); the package manager owns it, whatever the
// permission bits say (root may write there, but must not behind the package manager's back).
// `sin_escritura`: the effective user may not create files in its folder (this also covers a
// read-only file system, which stops root too).
// On Windows: `del_sistema` for an install recorded by Windows Installer (MSI), `sin_escritura`
// when the folder's access check refuses FILE_ADD_FILE.
enum class ReemplazoDelPrograma { posible, del_sistema, sin_escritura };

// `programa` is an absolute path with links resolved. Any thread; touches the file system.
ReemplazoDelPrograma reemplazo_del_programa(const std::string& programa);

// The running program's own file, links resolved. Any thread.
zavel::Resultado<std::string> programa_en_ejecucion();

}  // namespace plataforma
