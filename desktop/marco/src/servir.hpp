// Serving the embedded files: content types, decompression and the policy header. Internal
// to the framework; backend-neutral. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "marco/descripcion_de_aplicacion.hpp"
#include "zavel/resultado.hpp"

namespace marco {

// The content type of a served file, from its extension ("application/octet-stream" when
// unknown).
std::string_view tipo_de_contenido(std::string_view ruta);

// HTML documents get the script hashes in their policy header.
bool es_documento_html(std::string_view ruta);

// The bytes of a brotli stream.
zavel::Resultado<std::string> descomprimir_brotli(std::string_view comprimido);

// The policy with these sources appended to its script-src directive (added as a directive
// when the policy has none).
std::string politica_con_scripts(std::string_view politica,
                                 const std::vector<std::string_view>& fuentes);

// What the request path "/a/b.html" names in the embedded set: "/" is the start document;
// percent escapes are decoded. Empty when the path is not one the set can hold.
std::string ruta_del_recurso(std::string_view ruta_pedida);

struct RecursoServido {
  std::string cuerpo;
  std::string_view tipo;
  std::string politica;  // with the script hashes for HTML documents
};

// Looks a request path up among the embedded files and prepares the response; the error
// text says why nothing can be served ("not found" for an absent path).
zavel::Resultado<RecursoServido> servir_recurso(const DescripcionDeAplicacion& descripcion,
                                                std::string_view ruta_pedida);

}  // namespace marco
