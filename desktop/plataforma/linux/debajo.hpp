// Lookups beneath a folder descriptor, shared by the file and folder handles.
#pragma once

#include <string>
#include <string_view>

#include "plataforma/archivo.hpp"
#include "plataforma/descriptor.hpp"

struct stat;

namespace plataforma::detalle {

// Opens `relativa` beneath the folder `raiz` with no access (O_PATH), following links only
// while they stay beneath it: openat2 with RESOLVE_BENEATH, or the walk one component at a
// time on a kernel without it. Nothing open with errno set; EXDEV when the way leads out.
Descriptor abrir_debajo(int raiz, std::string_view relativa);

// Opens `ruta` with no access, links followed. Nothing open with errno set.
Descriptor abrir_sin_acceso(const std::string& ruta);

// The canonical path of what `fd` names, read from the descriptor. Empty with errno set when
// it cannot be read.
std::string ruta_de_descriptor(int fd);

Metadatos de_stat(const struct stat& s);

// The canonical path and metadata of what `fd` names. False with errno set.
bool examinar(int fd, std::string& ruta, Metadatos& m);

// `ruta` opened with no access (links followed) and examined through that descriptor.
struct Examinado {
  Descriptor fd;
  std::string ruta;  // canonical
  Metadatos metadatos;
};

// False with errno set and nothing left open.
bool abrir_y_examinar(const std::string& ruta, Examinado& examinado);

}  // namespace plataforma::detalle
