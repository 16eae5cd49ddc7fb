#include "configuracion/direccion.hpp"

#include <curl/curl.h>

#include <memory>

namespace zavel::configuracion {

std::optional<std::string> leer_url(std::string_view texto) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) throw std::bad_alloc();
  const std::string entrada(texto);
  if (curl_url_set(url.get(), CURLUPART_URL, entrada.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* completa = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &completa, 0) != CURLUE_OK) return std::nullopt;
  std::string salida(completa);
  curl_free(completa);
  return salida;
}

}  // namespace zavel::configuracion
