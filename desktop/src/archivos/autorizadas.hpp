// The set of paths the user granted by dialog or drop; every path-taking command checks it.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "marco/aplicacion.hpp"
#include "marco/eventos.hpp"
#include "plataforma/rutas.hpp"
#include "zavel/resultado.hpp"

namespace zavel::archivos {

inline constexpr std::string_view kNoAutorizada =
    "Zavel sólo abre archivos que hayas elegido en el diálogo o soltado en la ventana.";
inline constexpr std::size_t kMaximoDeAutorizadas = 512;

// One per process, in the application's state. Any thread.
class Autorizadas {
 public:
  std::size_t tamano() const;

 private:
  friend void autorizar(Autorizadas&, const std::string&);
  friend bool esta_autorizada(Autorizadas&, std::string_view, plataforma::FormaDeRuta);

  mutable std::mutex mutex_;
  bool roto_ = false;  // a holder failed while holding the lock: refuse and grant nothing
  // Equality key -> the stored path (canonical, or as received when that failed).
  std::unordered_map<std::string, std::string> rutas_;
};

// Grants one path; never fails. Empties the set first when it already holds 512 paths.
void autorizar(Autorizadas& estado, const std::string& ruta);

// The path to work on (the canonical form, or the text as received when that fails), or
// the refusal sentence. Commands that open what they check use `abrir_concedido` instead.
Resultado<std::string> verificar_autorizada(Autorizadas& estado, const std::string& ruta);

// The lookup alone: whether `ruta`, in the given form (a canonical form read from an open
// descriptor, or a text as received when nothing could be opened), is in the set. False for an
// empty path and once the lock is broken. Any thread; no disk.
bool esta_autorizada(Autorizadas& estado, std::string_view ruta, plataforma::FormaDeRuta forma);

// Window-event listener: grants every dropped path, in the drop's order. Main thread.
void al_soltar_archivos(marco::Aplicacion& app, std::string_view ventana,
                        const marco::EventoDeVentana& evento);

}  // namespace zavel::archivos
