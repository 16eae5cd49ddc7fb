/*
 * Computes a file's SHA-256 fingerprint by taking its blocks from LecturaAdelantada until an empty
 * block marks the end. Each block is fed to an OpenSSL digest context, and the optional callback
 * gets the running byte count after each block. The hex digest is then packed with the file's
 * path, final name, size and modification time into a HuellaDeArchivo. serializar_huella turns
 * that record into a JSON object. The path overload only opens the file and hands it to the
 * overload that takes an open file.
 */
#include "nucleo/huella.hpp"

#include <openssl/evp.h>

#include <memory>

#include "huella/lectura_adelantada.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/rutas.hpp"

namespace nucleo {
namespace {

struct LiberarContexto {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct LiberarDigesto {
  void operator()(EVP_MD* d) const { EVP_MD_free(d); }
};

// Each byte becomes two lowercase digits, high nibble first, so 0xA7 gives "a7" and n bytes give
// 2n characters.
std::string hexadecimal(const unsigned char* datos, std::size_t n) {
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string texto(n * 2, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    texto[2 * i] = kDigitos[datos[i] >> 4];
    texto[2 * i + 1] = kDigitos[datos[i] & 0x0F];
  }
  return texto;
}

}  // namespace

zavel::Resultado<HuellaDeArchivo> huella_de_archivo(
    const std::filesystem::path& ruta, const std::function<void(std::uint64_t)>& progreso) {
  auto archivo = plataforma::ArchivoDeLectura::abrir(ruta.native());
  // When the file cannot be opened, the error is returned as it is and nothing is hashed.
  if (!archivo) {
    return std::move(archivo).como_error();
  }
  return huella_de_archivo(*archivo, progreso);
}

zavel::Resultado<HuellaDeArchivo> huella_de_archivo(
    plataforma::ArchivoDeLectura& archivo, const std::function<void(std::uint64_t)>& progreso,
    LecturaDeHuella modo) {
  // Fetched each call: an explicit fetch avoids the implicit lookup on every init.
  std::unique_ptr<EVP_MD, LiberarDigesto> digesto(EVP_MD_fetch(nullptr, "SHA256", nullptr));
  std::unique_ptr<EVP_MD_CTX, LiberarContexto> contexto(EVP_MD_CTX_new());
  // A failed fetch, a failed allocation and a failed init all end in the same message.
  if (!digesto || !contexto || EVP_DigestInit_ex2(contexto.get(), digesto.get(), nullptr) != 1) {
    return zavel::fallo(std::string("no se pudo iniciar SHA-256"));
  }
  // Only the adelantada mode asks for a reading thread, and a small file is still read on this
  // thread.
  detalle::LecturaAdelantada lectura(archivo, kBloqueDeHuella, modo == LecturaDeHuella::adelantada);
  std::uint64_t total = 0;
  for (;;) {
    auto bloque = lectura.siguiente();
    // A read error ends the fingerprint and is returned, so no digest of a partial file is ever
    // produced.
    if (!bloque) {
      return std::move(bloque).como_error();
    }
    if (bloque->empty()) {
      break;
    }
    EVP_DigestUpdate(contexto.get(), bloque->data(), bloque->size());
    total += bloque->size();
    // The count is cumulative: blocks of 4 and then 3 bytes report 4 and then 7.
    if (progreso) {
      progreso(total);
    }
  }
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  // For SHA-256 largo comes back as 32, so sha256 holds 64 hex digits.
  EVP_DigestFinal_ex(contexto.get(), resumen, &largo);

  HuellaDeArchivo h;
  h.ruta = utf8_reparado(archivo.ruta());
  const auto final = plataforma::componente_final(archivo.ruta());
  // The name is empty when the path has no usable final component, such as a root, "." or "..".
  h.nombre = final ? utf8_reparado(*final) : std::string();
  // The size comes from the file's metadata, not from the bytes hashed, so the two can differ if
  // the file changed while it was read.
  h.bytes = archivo.metadatos().tamano;
  h.sha256 = hexadecimal(resumen, largo);
  h.modificado = archivo.metadatos().modificado_ms;
  return h;
}

nlohmann::json serializar_huella(const HuellaDeArchivo& h) {
  nlohmann::json j = nlohmann::json::object();
  j["ruta"] = h.ruta;
  j["nombre"] = h.nombre;
  j["bytes"] = h.bytes;
  j["sha256"] = h.sha256;
  // With no modification time the key is left out rather than written as null.
  if (h.modificado) {
    j["modificado"] = *h.modificado;
  }
  return j;
}

}  // namespace nucleo
