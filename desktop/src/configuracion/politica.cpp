/*
 * Builds the content security policy as an ordered list of directives and joins it into two
 * strings: the full one, and one without frame-ancestors. Sources come from fixed values and build
 * settings. The attestation script origins arrive as one space-separated setting and are split
 * into separate sources.
 */
#include "configuracion/politica.hpp"

#include "configuracion/ajustes_de_compilacion.hpp"

namespace zavel::configuracion {

namespace {

constexpr std::string_view kSoloEnCabecera = "frame-ancestors";

// Splits on single spaces and drops empty pieces, so "a  b" and " a b " both give ["a", "b"], and
// an empty text gives no sources.
std::vector<std::string> partir_en_espacios(std::string_view texto) {
  std::vector<std::string> partes;
  while (!texto.empty()) {
    const auto fin = texto.find(' ');
    if (fin != 0) partes.emplace_back(texto.substr(0, fin));
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
  return partes;
}

// Directives are joined with "; " and sources with single spaces, in list order: "default-src
// 'none'; script-src 'self' ...". The skip happens before the separator check, so a dropped
// directive leaves no stray "; ".
std::string unir(const std::vector<Directiva>& directivas, bool con_frame_ancestors) {
  std::string texto;
  for (const auto& d : directivas) {
    if (!con_frame_ancestors && d.nombre == kSoloEnCabecera) continue;
    if (!texto.empty()) texto += "; ";
    texto += d.nombre;
    for (const auto& f : d.fuentes) {
      texto += ' ';
      texto += f;
    }
  }
  return texto;
}

}  // namespace

std::vector<Directiva> directivas_de_la_politica() {
  std::vector<std::string> scripts = {"'self'"};
  for (auto& origen : partir_en_espacios(ajustes::kScriptsAtestacion)) {
    scripts.push_back(std::move(origen));
  }
  const std::string desafio(ajustes::kAtestacionDesafio);
  return {
      {"default-src", {"'none'"}},
      {"script-src", std::move(scripts)},
      {"script-src-attr", {"'none'"}},
      {"style-src", {"'self'"}},
      {"img-src", {"'self'", "data:"}},
      {"media-src", {"'self'", "blob:"}},
      {"font-src", {"'self'"}},
      {"connect-src",
       {"'self'", "ipc:",
        // the framework's IPC endpoint in its Windows form
        "http://ipc.localhost",
        // the four AI providers' APIs and the local model server: the page's provider table
        "https://api.anthropic.com", "https://generativelanguage.googleapis.com",
        "https://api.openai.com", "https://api.deepseek.com", "http://localhost:11434",
        std::string(ajustes::kBackendIa), std::string(ajustes::kIdentidadAcceso),
        std::string(ajustes::kIdentidadToken), std::string(ajustes::kAtestacionToken), desafio}},
      {"manifest-src", {"'self'"}},
      {"worker-src", {"'self'"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"form-action", {"'none'"}},
      {kSoloEnCabecera, {"'none'"}},
      {"frame-src", {"'self'", desafio}},
  };
}

std::string politica_de_contenido() { return unir(directivas_de_la_politica(), true); }

// frame-ancestors is left out here because the CSP standard ignores that directive when the policy
// is delivered in a meta element.
std::string politica_meta() { return unir(directivas_de_la_politica(), false); }

}  // namespace zavel::configuracion
