#include "nucleo/recorrer_delimitado.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "compuerta_de_progreso.hpp"
#include "csv/tokenizado_en_paralelo.hpp"
#include "csv/tokenizador.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/rutas.hpp"

namespace nucleo {
namespace {

// Reads through a 256 KiB buffer the way a buffered reader does: a request that finds the buffer
// empty and is at least as large as it goes straight to the file; otherwise the buffer is filled
// once and served from until it is empty. The byte counts of the reads, and so the progress
// reports, follow from this.
class LecturaConBuffer {
 public:
  explicit LecturaConBuffer(plataforma::ArchivoDeLectura& archivo)
      : archivo_(archivo), buffer_(kBloqueDeTabla) {}

  // Up to `n` bytes, in `destino` or in the buffer; an empty span at the end of the file.
  zavel::Resultado<std::span<const unsigned char>> leer(unsigned char* destino, std::size_t n) {
    if (pos_ == lleno_ && n >= buffer_.size()) {
      auto r = archivo_.leer(destino, n);
      if (!r) return std::move(r).como_error();
      return std::span<const unsigned char>(destino, *r);
    }
    if (pos_ == lleno_) {
      auto r = archivo_.leer(buffer_.data(), buffer_.size());
      if (!r) return std::move(r).como_error();
      pos_ = 0;
      lleno_ = *r;
    }
    const std::size_t k = std::min(n, lleno_ - pos_);
    std::span<const unsigned char> trozo(buffer_.data() + pos_, k);
    pos_ += k;
    return trozo;
  }

 private:
  plataforma::ArchivoDeLectura& archivo_;
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  std::size_t lleno_ = 0;
};

bool extension_delimitada(std::string_view ext) {
  // Only ASCII letters can lower-case to these six, so an ASCII fold decides as the Unicode
  // one would.
  if (ext.size() != 3) return false;
  std::string minus(ext);
  for (char& c : minus) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return minus == "csv" || minus == "tsv" || minus == "txt" || minus == "psv" || minus == "tab" ||
         minus == "dat";
}

std::uint64_t milisegundos(std::chrono::steady_clock::duration d) {
  if (d.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The table pass's end when the fingerprint failed: never shown, as the fingerprint's error wins.
zavel::Error tabla_detenida() {
  return zavel::fallo("la tabla se dejó de leer porque falló la huella", zavel::Clase::cancelada);
}

// The reader's error, or the sentence of a record grown past the ceiling, after a chunk.
std::optional<zavel::Error> detenida(const LectorCsv& lector) {
  if (lector.error()) return lector.error_registrado();
  if (lector.bytes_retenidos() > kTopeDeRegistro) {
    return zavel::fallo(texto_registro_demasiado_largo(lector.registro_en_curso()),
                        zavel::Clase::datos_invalidos);
  }
  return std::nullopt;
}

// The table pass, on the file from its start. Every step that reaches the page or the clock goes
// through `compuerta`, which it waits for before it ends. Buffers are released when it returns,
// before the reply is written.
zavel::Resultado<TablaLeida> pasada_de_tabla(plataforma::ArchivoDeLectura& archivo,
                                             std::uint64_t tope, unsigned hilos_de_perfil,
                                             const AdelantoDeColumnas& adelantar,
                                             detalle::CompuertaDeProgreso& compuerta,
                                             const Reloj& reloj, bool& columnas_aparte,
                                             const std::function<void(std::uint64_t)>& reportar) {
  const std::uint64_t total = archivo.metadatos().tamano;
  if (auto inicio = archivo.posicionar(0); !inicio) {
    return std::move(inicio).como_error();
  }
  // The steps kept at the gate reach this pass's own variables and its reader: every way out
  // runs them first.
  const auto fin = [&](zavel::Resultado<TablaLeida> r) {
    compuerta.esperar_huella();
    return r;
  };
  std::optional<std::chrono::steady_clock::time_point> inicio;
  compuerta.paso_de_tabla([&] { inicio = reloj(); });
  LecturaConBuffer lectura(archivo);

  std::vector<unsigned char> primero(kPrimerBloque);
  std::size_t largo = 0;
  while (largo < primero.size()) {
    auto trozo = lectura.leer(primero.data() + largo, primero.size() - largo);
    if (!trozo) return fin(std::move(trozo).como_error());
    if (trozo->empty()) break;
    if (trozo->data() != primero.data() + largo) {
      std::memcpy(primero.data() + largo, trozo->data(), trozo->size());
    }
    largo += trozo->size();
  }
  std::uint64_t leidos = largo;
  compuerta.paso_de_tabla([&reportar, b = leidos] { reportar(b); });

  std::span<const unsigned char> resto(primero.data(), largo);
  if (detalle::empieza_con_bom(resto)) {
    resto = resto.subspan(3);
  }
  const char separador = detectar_separador(resto);
  LectorCsv lector(separador, tope, hilos_de_perfil);
  // The sample is the first rows: once complete it can go ahead while the profile goes on. It
  // does not wait behind the fingerprint's reports as the table's steps do: the page sees a part
  // only inside the reply, which comes after them all, and it takes long to take a part in, so
  // the sooner it starts the better. If the fingerprint fails, the reply is its error and the
  // part is not looked at.
  bool ofrecidas = false;
  const auto quizas_adelantar = [&](bool muestra_completa) {
    if (adelantar && !ofrecidas && muestra_completa) {
      ofrecidas = true;
      if (compuerta.huella_fallida()) return;
      columnas_aparte = adelantar(lector.nombres(), lector.muestra());
    }
  };
  lector.empujar_bloque(resto);
  if (lector.error()) {
    return fin(lector.error_registrado());
  }
  quizas_adelantar(lector.muestra_completa());

  // A chunk whose records have all reached the reader without an error.
  const auto hecho = [&](std::size_t tam, bool muestra_completa) {
    leidos += tam;
    compuerta.paso_de_tabla([&reportar, b = leidos] { reportar(b); });
    quizas_adelantar(muestra_completa);
  };
  // With worker threads the chunks are read ahead and reported once done, in the same order.
  std::optional<detalle::TokenizadoEnParalelo> paralelo;
  if (hilos_de_perfil > 0) {
    // Buffers made ready ahead only pay off for an input of many stretches.
    const bool larga = total >= 16 * detalle::TokenizadoEnParalelo::kTramoPorOmision;
    paralelo.emplace(lector, hilos_de_perfil, detalle::TokenizadoEnParalelo::kTramoPorOmision,
                     larga);
  }
  std::vector<unsigned char> bloque(kBloqueDeTabla);
  for (;;) {
    // Nothing read here counts once the fingerprint failed.
    if (compuerta.huella_fallida()) return fin(tabla_detenida());
    auto trozo = lectura.leer(bloque.data(), bloque.size());
    if (!trozo) {
      // What was read before the failure is read through first: an error there comes first.
      if (paralelo) paralelo->vaciar(hecho);
      if (lector.error()) return fin(lector.error_registrado());
      return fin(std::move(trozo).como_error());
    }
    if (trozo->empty()) break;
    if (paralelo) {
      paralelo->empujar(*trozo, hecho);
    } else {
      lector.empujar_bloque(*trozo);
    }
    if (auto error = detenida(lector)) {
      return fin(std::move(*error));
    }
    if (!paralelo) hecho(trozo->size(), lector.muestra_completa());
  }
  if (paralelo) {
    paralelo->vaciar(hecho);
    if (lector.error()) return fin(lector.error_registrado());
    paralelo.reset();
  }
  if (!compuerta.esperar_huella()) return tabla_detenida();
  const std::uint64_t ms = milisegundos(reloj() - *inicio);
  return leer_csv(std::move(lector), separador, total, ms);
}

}  // namespace

unsigned hilos_de_perfil_por_omision() {
  const unsigned nucleos = std::thread::hardware_concurrency();
  return std::clamp(nucleos, 1u, 8u) - 1;
}

std::string texto_registro_demasiado_largo(std::uint64_t registro) {
  return "La fila " + std::to_string(registro) + " del CSV pasa de " +
         std::to_string(kTopeDeRegistro >> 20) +
         " MB sin terminar: seguramente unas comillas se abren y no se cierran.";
}

std::uint64_t tope_de_muestra(std::optional<std::uint64_t> muestra_max) {
  return muestra_max ? std::min(*muestra_max, kMuestraMaxima) : kMuestraPorOmision;
}

std::optional<std::string> rechazo_por_extension(const std::filesystem::path& ruta) {
  const auto final = plataforma::componente_final(ruta.native());
  if (final) {
    const std::size_t punto = final->rfind('.');
    if (punto != std::string_view::npos && punto != 0 &&
        extension_delimitada(final->substr(punto + 1))) {
      return std::nullopt;
    }
  }
  return "El núcleo nativo sólo recorre texto delimitado en streaming (.csv, .tsv, .txt, .psv, "
         ".tab, .dat), y «" +
         utf8_reparado(ruta.native()) +
         "» no lo es. Zavel SÍ abre este archivo, por la otra puerta: los formatos binarios y "
         "columnares —.parquet, .arrow, .xlsx, .dta, .sav, .rds, .json— se leen enteros y los "
         "descodifica la aplicación. Si has llegado aquí es que el reparto de `P.vaEntero` no lo "
         "mandó por donde debía.";
}

zavel::Resultado<std::string> recorrer_delimitado(const std::filesystem::path& ruta,
                                                  std::optional<std::uint64_t> muestra_max,
                                                  const EmisorDeProgreso& emisor,
                                                  const Reloj& reloj, unsigned hilos_de_perfil,
                                                  const AdelantoDeColumnas& adelantar) {
  if (auto rechazo = rechazo_por_extension(ruta)) {
    return zavel::fallo(std::move(*rechazo));
  }
  auto archivo = plataforma::ArchivoDeLectura::abrir(ruta.native());
  if (!archivo) {
    return std::move(archivo).como_error();
  }
  return recorrer_delimitado(*archivo, muestra_max, emisor, reloj, hilos_de_perfil, adelantar);
}

zavel::Resultado<std::string> recorrer_delimitado(plataforma::ArchivoDeLectura& archivo,
                                                  std::optional<std::uint64_t> muestra_max,
                                                  const EmisorDeProgreso& emisor,
                                                  const Reloj& reloj, unsigned hilos_de_perfil,
                                                  const AdelantoDeColumnas& adelantar) {
  const std::uint64_t tope = tope_de_muestra(muestra_max);
  if (auto rechazo = rechazo_por_extension(archivo.ruta())) {
    return zavel::fallo(std::move(*rechazo));
  }
  const std::uint64_t total = archivo.metadatos().tamano;
  EstadoDeProgreso estado;
  const auto reportar_huella = [&](std::uint64_t bytes) {
    emitir_progreso(estado, reloj, emisor, Fase::huella, bytes, total);
  };

  // With threads to spare the fingerprint pass reads the file on a thread and a handle of its
  // own while the table pass runs here; the reading thread alone does one after the other.
  std::optional<plataforma::ArchivoDeLectura> otra;
  if (hilos_de_perfil > 0) {
    if (auto o = archivo.otra_lectura()) otra.emplace(std::move(*o));
  }
  std::optional<zavel::Resultado<HuellaDeArchivo>> huella;
  if (!otra) {
    huella.emplace(huella_de_archivo(archivo, reportar_huella));
    if (!*huella) return std::move(*huella).como_error();
  }
  detalle::CompuertaDeProgreso compuerta(estado, reloj, emisor, total, !otra);
  std::optional<std::thread> hilo;
  // Joined on every way out, as the thread uses what is above; on an early one (the clock threw
  // as the application was ending) it stops at its next read.
  struct Unir {
    std::optional<std::thread>& hilo;
    detalle::CompuertaDeProgreso& compuerta;
    ~Unir() {
      if (hilo && hilo->joinable()) {
        compuerta.abandonar();
        hilo->join();
      }
    }
  } unir{hilo, compuerta};
  if (otra) {
    const auto firmar = [&] {
      try {
        // The table pass keeps every core busy: reading ahead would only add to their work.
        huella.emplace(huella_de_archivo(
            *otra, [&](std::uint64_t b) { compuerta.avance_de_huella(b); },
            LecturaDeHuella::en_este_hilo));
      } catch (const detalle::HuellaAbandonada&) {
        // Nobody waits for it.
        huella.emplace(zavel::fallo("la huella se dejó de leer", zavel::Clase::cancelada));
      }
      compuerta.fin_de_huella(static_cast<bool>(*huella));
    };
    try {
      hilo.emplace(firmar);
    } catch (const std::system_error&) {
      firmar();  // no thread to spare: one pass after the other
    }
  }
  bool columnas_aparte = false;
  auto tabla = pasada_de_tabla(archivo, tope, hilos_de_perfil, adelantar, compuerta, reloj,
                               columnas_aparte, [&](std::uint64_t bytes) {
                                 emitir_progreso(estado, reloj, emisor, Fase::tabla, bytes, total);
                               });
  // The fingerprint's outcome comes first, as when it ran first.
  compuerta.esperar_huella();
  if (hilo) hilo->join();
  if (!*huella) return std::move(*huella).como_error();
  if (!tabla) return std::move(tabla).como_error();
  return escribir_lectura_de_tabla(**huella, *tabla, columnas_aparte);
}

}  // namespace nucleo
