/*
 * Downloads an HTTPS resource through libcurl and passes each received piece to a caller-supplied
 * sink. It enforces a byte ceiling and optionally reports progress. recibir_https configures one
 * easy handle and runs the transfer, and al_recibir handles each chunk through a Destino record
 * that both share. obtener_https is the convenience form that collects the whole body into a
 * string. Failures are reported in a fixed order: exceeding the size limit first, then an error
 * from the sink, then libcurl's error, then a non-2xx HTTP status.
 */
#include "marco/actualizacion/https.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace marco::actualizacion {

namespace {

// Per-transfer state that al_recibir reads and updates; it lives on recibir_https's stack for the
// length of curl_easy_perform.
struct Destino {
  const SumideroDeDescarga* sumidero = nullptr;
  std::uint64_t recibidos = 0;
  std::uint64_t maximo = 0;
  bool excedido = false;
  std::optional<zavel::Error> error_del_sumidero;
  const AvanceDeDescarga* avance = nullptr;
  CURL* curl = nullptr;
};

// The size check runs before the sink sees a piece, so the sink never receives bytes past maximo.
// For example, with maximo 100 and 60 bytes already taken, a 50-byte piece makes 110 and aborts
// without being delivered.
size_t al_recibir(char* datos, size_t tam, size_t n, void* usuario) {
  auto* d = static_cast<Destino*>(usuario);
  const size_t bytes = tam * n;
  if (d->recibidos + bytes > d->maximo) {
    d->excedido = true;
    return 0;  // aborts the transfer
  }
  // Keeping the sink's own error lets recibir_https return it unchanged instead of libcurl's
  // generic write-error message.
  if (auto r = (*d->sumidero)(std::string_view(datos, bytes)); !r) {
    d->error_del_sumidero = std::move(r).como_error();
    return 0;
  }
  d->recibidos += bytes;
  if (d->avance && *d->avance) {
    curl_off_t total = -1;
    // The length is -1 when the server sent none, and the progress callback then receives nullopt
    // as the total.
    curl_easy_getinfo(d->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    (*d->avance)(d->recibidos, total >= 0
                                   ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(total))
                                   : std::nullopt);
  }
  return bytes;
}

// libcurl's global setup must run once, before any easy handle exists; call_once makes concurrent
// first calls wait for that single setup.
void iniciar_curl() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

zavel::Resultado<std::string> obtener_https(const std::string& url, std::uint64_t maximo,
                                            const AvanceDeDescarga& avance,
                                            const std::string& archivo_ca) {
  std::string cuerpo;
  // Captures cuerpo by reference, so the string grows as pieces arrive; the maximo check in
  // al_recibir bounds its size.
  SumideroDeDescarga guardar = [&cuerpo](std::string_view pieza) -> zavel::Resultado<void> {
    cuerpo.append(pieza);
    return {};
  };
  auto r = recibir_https(url, maximo, guardar, avance, archivo_ca);
  if (!r) return std::move(r).como_error();
  return cuerpo;
}

zavel::Resultado<void> recibir_https(const std::string& url, std::uint64_t maximo,
                                     const SumideroDeDescarga& sumidero,
                                     const AvanceDeDescarga& avance,
                                     const std::string& archivo_ca) {
  if (url.rfind("https://", 0) != 0) {
    return zavel::fallo("La dirección de actualización no es HTTPS: " + url + ".");
  }
  iniciar_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return zavel::fallo("no se pudo descargar " + url + ": no se pudo iniciar libcurl");
  Destino destino;
  destino.sumidero = &sumidero;
  destino.maximo = maximo;
  destino.avance = &avance;
  destino.curl = curl.get();
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Redirects are limited to HTTPS as well, so a redirect cannot drop to plain HTTP.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Needed when the transfer runs on worker threads, because it keeps libcurl's timeouts from
  // relying on signals.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // Give up on a stalled transfer rather than hang the service.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Together with the line above: fewer than 1 byte per second for 60 seconds aborts the transfer.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, al_recibir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &destino);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Zavel-actualizador");
  // With no file given, libcurl uses its default certificate store.
  if (!archivo_ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, archivo_ca.c_str());
  CURLcode r = curl_easy_perform(c);
  // Checked before the curl code, because an abort from al_recibir also makes curl_easy_perform
  // fail, and the size message is the more useful one.
  if (destino.excedido) {
    return zavel::fallo("no se pudo descargar " + url + ": la respuesta pasa de " +
                        std::to_string(maximo) + " bytes");
  }
  if (destino.error_del_sumidero) return std::move(*destino.error_del_sumidero);
  if (r != CURLE_OK) {
    return zavel::fallo("no se pudo descargar " + url + ": " +
                        (error[0] ? std::string(error) : std::string(curl_easy_strerror(r))));
  }
  long estado = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
  // A finished transfer can still carry an error status; a 404, for example, becomes "el servidor
  // respondió 404".
  if (estado < 200 || estado > 299) {
    return zavel::fallo("no se pudo descargar " + url + ": el servidor respondió " +
                        std::to_string(estado));
  }
  return {};
}

}  // namespace marco::actualizacion
