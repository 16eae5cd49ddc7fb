// The content security policy of the application's documents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zavel::configuracion {

struct Directiva {
  std::string_view nombre;
  std::vector<std::string> fuentes;
};

// The fifteen directives in their order; each built afresh.
std::vector<Directiva> directivas_de_la_politica();

// The policy sent as the response header: all fifteen directives, "; "-joined.
std::string politica_de_contenido();

// The start document's meta-element policy: the same without `frame-ancestors`, which a meta
// element cannot carry.
std::string politica_meta();

}  // namespace zavel::configuracion
