/*
 * Turns a request path into the response for an embedded file. ruta_del_recurso maps and
 * percent-decodes the path. servir_recurso then looks it up through the description's buscar
 * callback, inflates the brotli bytes, picks the content type from the extension and attaches the
 * content policy. For HTML documents, the policy's script-src gets the global script hashes plus
 * those listed for that document. The functions keep no state of their own.
 */
#include "servir.hpp"

#include <brotli/decode.h>

#include <array>
#include <cctype>
#include <utility>

namespace marco {

namespace {

// Extensions are stored in lower case, because the comparison lowercases only the requested side.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTipos{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain; charset=utf-8"},
    {"csv", "text/csv; charset=utf-8"},
    {"xml", "application/xml"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
}};

// Only the last path component counts: "/x.tar.gz" gives "gz", while "/a.b/c" gives empty because
// the dot lies before the last slash.
std::string_view extension(std::string_view ruta) {
  auto barra = ruta.rfind('/');
  auto punto = ruta.rfind('.');
  if (punto == std::string_view::npos || (barra != std::string_view::npos && punto < barra))
    return {};
  return ruta.substr(punto + 1);
}

bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Lowercases only `a`, so `b` must already be lower case: "PNG" matches "png", but "png" would
    // not match "PNG".
    if (std::tolower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
      return false;
  }
  return true;
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view tipo_de_contenido(std::string_view ruta) {
  auto ext = extension(ruta);
  for (const auto& [e, tipo] : kTipos) {
    if (igual_sin_mayusculas(ext, e)) return tipo;
  }
  return "application/octet-stream";
}

bool es_documento_html(std::string_view ruta) {
  auto ext = extension(ruta);
  return igual_sin_mayusculas(ext, "html") || igual_sin_mayusculas(ext, "htm");
}

// Decompresses in 64 KiB blocks, appending each block's filled part, until the decoder stops
// asking for more output room.
zavel::Resultado<std::string> descomprimir_brotli(std::string_view comprimido) {
  BrotliDecoderState* estado = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!estado) return zavel::fallo("brotli: out of memory");
  std::string salida;
  std::array<std::uint8_t, 64 * 1024> bloque;
  const auto* entrada = reinterpret_cast<const std::uint8_t*>(comprimido.data());
  std::size_t quedan = comprimido.size();
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* destino = bloque.data();
    std::size_t libre = bloque.size();
    r = BrotliDecoderDecompressStream(estado, &quedan, &entrada, &libre, &destino, nullptr);
    salida.append(reinterpret_cast<const char*>(bloque.data()), bloque.size() - libre);
  }
  BrotliDecoderDestroyInstance(estado);
  // The stream is rejected if it is truncated or corrupt, or if bytes remain after it ends.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || quedan != 0) {
    return zavel::fallo("brotli: the embedded file is damaged");
  }
  return salida;
}

std::string politica_con_scripts(std::string_view politica,
                                 const std::vector<std::string_view>& fuentes) {
  std::string extra;
  for (auto f : fuentes) {
    extra += ' ';
    extra += f;
  }
  std::string salida;
  bool puesta = false;
  std::size_t inicio = 0;
  // The `<=` lets a policy without a trailing ';' still yield its last directive, and lets an
  // empty policy run once.
  while (inicio <= politica.size()) {
    auto fin = politica.find(';', inicio);
    if (fin == std::string_view::npos) fin = politica.size();
    std::string_view directiva = politica.substr(inicio, fin - inicio);
    if (!salida.empty()) salida += "; ";
    while (!directiva.empty() && directiva.front() == ' ') directiva.remove_prefix(1);
    salida += directiva;
    // Matches the directive name exactly, so "script-src-elem" is left alone. Example:
    // "default-src 'self'; script-src 'self'" with sources {'h'} becomes "default-src 'self';
    // script-src 'self' 'h'".
    if (!puesta && (directiva == "script-src" || directiva.starts_with("script-src "))) {
      salida += extra;
      puesta = true;
    }
    inicio = fin + 1;
  }
  // With no script-src present, one is added at the end. With no sources at all, the policy is
  // only re-joined.
  if (!puesta && !fuentes.empty()) {
    if (!salida.empty()) salida += "; ";
    salida += "script-src";
    salida += extra;
  }
  return salida;
}

std::string ruta_del_recurso(std::string_view pedida) {
  // An empty path or "/" means the start document.
  if (pedida.empty() || pedida == "/") return "/index.html";
  if (pedida.front() != '/') return {};
  std::string ruta;
  ruta.reserve(pedida.size());
  for (std::size_t i = 0; i < pedida.size(); ++i) {
    char c = pedida[i];
    if (c == '%') {
      // A '%' needs two more characters: "%4" at the end is refused, while "%41" decodes to 'A'.
      if (i + 2 >= pedida.size()) return {};
      int a = valor_hex(pedida[i + 1]);
      int b = valor_hex(pedida[i + 2]);
      if (a < 0 || b < 0) return {};
      c = static_cast<char>(a * 16 + b);
      i += 2;
    }
    // A NUL, whether literal or written as "%00", makes the path unusable, so an empty result is
    // returned.
    if (c == '\0') return {};
    ruta += c;
  }
  return ruta;
}

zavel::Resultado<RecursoServido> servir_recurso(const DescripcionDeAplicacion& descripcion,
                                                std::string_view pedida) {
  std::string ruta = ruta_del_recurso(pedida);
  const ArchivoIncrustado* archivo =
      ruta.empty() || !descripcion.recursos.buscar ? nullptr : descripcion.recursos.buscar(ruta);
  if (!archivo) return zavel::fallo("not found");
  auto cuerpo = descomprimir_brotli(archivo->comprimido);
  if (!cuerpo) return std::move(cuerpo).como_error();
  // Every answer carries the policy: a script, an SVG or an XML file shown as the page is
  // held by it as much as a document is. Only HTML documents need the script hashes.
  RecursoServido r{std::move(*cuerpo), tipo_de_contenido(ruta),
                   descripcion.configuracion.politica_de_contenido};
  if (es_documento_html(ruta)) {
    // The global hashes come first, followed by those registered for this exact decoded path.
    std::vector<std::string_view> fuentes(descripcion.recursos.hashes_de_scripts.begin(),
                                          descripcion.recursos.hashes_de_scripts.end());
    if (auto it = descripcion.recursos.por_documento.find(ruta);
        it != descripcion.recursos.por_documento.end()) {
      for (const auto& h : it->second) fuentes.push_back(h);
    }
    r.politica = politica_con_scripts(descripcion.configuracion.politica_de_contenido, fuentes);
  }
  return r;
}

}  // namespace marco
