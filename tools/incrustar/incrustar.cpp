// Build-time generator: zavel_incrustar SALIDA.cpp CARPETA... writes the embedded-file table of
// every regular file below the folders. In HTML files the marker @ZAVEL_POLITICA_META@ becomes
// the document's meta-element policy, so the page and the shell share one source for it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "configuracion/politica.hpp"
#include "incrustacion.hpp"

namespace fs = std::filesystem;
using zavel::incrustar::ArchivoFuente;

namespace {

constexpr std::string_view kMarcaPolitica = "@ZAVEL_POLITICA_META@";

// Reads the whole file as raw bytes, so CRLF endings and non-UTF-8 content are embedded unchanged.
std::string leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + ruta.string());
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void sustituir_todo(std::string& texto, std::string_view marca, std::string_view valor) {
  // Searching again after the inserted value means a policy text that itself contains the marker
  // is not expanded again. A marker cut in two by the text around it is also not joined.
  for (auto i = texto.find(marca); i != std::string::npos;
       i = texto.find(marca, i + valor.size())) {
    texto.replace(i, marca.size(), valor);
  }
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) {
    std::cerr << "usage: zavel_incrustar OUTPUT.cpp FOLDER...\n";
    return 2;
  }
  const fs::path salida = argv[1];
  const std::string politica_meta = zavel::configuracion::politica_meta();

  std::vector<ArchivoFuente> archivos;
  for (int a = 2; a < argc; ++a) {
    const fs::path raiz = argv[a];
    // A folder that is missing or unreadable throws filesystem_error, which ends the run with
    // status 1.
    for (const auto& entrada : fs::recursive_directory_iterator(raiz)) {
      if (!entrada.is_regular_file()) continue;
      ArchivoFuente archivo;
      // For root "web" and file web/css/a.css the path is "/css/a.css". The same relative path
      // under two folders is a duplicate, and the table build rejects it.
      archivo.ruta = "/" + fs::relative(entrada.path(), raiz).generic_string();
      archivo.contenido = leer(entrada.path());
      // The match is case-sensitive, so a file ending in ".HTML" keeps its marker.
      if (archivo.ruta.ends_with(".html")) {
        sustituir_todo(archivo.contenido, kMarcaPolitica, politica_meta);
      }
      archivos.push_back(std::move(archivo));
    }
  }
  // Sorting makes the generated source, and the file indices stored in its table, the same
  // whatever order the filesystem lists entries in.
  std::sort(archivos.begin(), archivos.end(),
            [](const auto& x, const auto& y) { return x.ruta < y.ruta; });

  const std::string fuente = zavel::incrustar::fuente_generada(archivos);
  // The output is opened only after generation succeeds, so a failed build leaves an earlier file
  // untouched.
  std::ofstream f(salida, std::ios::binary | std::ios::trunc);
  f << fuente;
  if (!f.flush()) throw std::runtime_error("cannot write " + salida.string());
  return 0;
} catch (const std::exception& e) {
  std::cerr << "zavel_incrustar: " << e.what() << "\n";
  return 1;
}
