// Opening a delimited data file: the fingerprint pass, then the streamed table pass, with
// progress, giving the reply of `zv_abrir` as compact JSON text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/huella.hpp"
#include "nucleo/lector_csv.hpp"
#include "nucleo/progreso.hpp"
#include "zavel/resultado.hpp"

namespace nucleo {

inline constexpr std::uint64_t kMuestraPorOmision = 200'000;
inline constexpr std::uint64_t kMuestraMaxima = 1'000'000;
inline constexpr std::size_t kPrimerBloque = 65'536;
// A record is held whole until it ends: one over this many bytes (most often a quote that never
// closes, which makes the rest of the file one field) ends the reading instead of the memory.
inline constexpr std::uint64_t kTopeDeRegistro = std::uint64_t{256} << 20;
// "La fila {registro} del CSV pasa de 256 MB sin terminar: seguramente unas comillas se abren y no
// se cierran."
std::string texto_registro_demasiado_largo(std::uint64_t registro);
inline constexpr std::size_t kBloqueDeTabla = 262'144;

// Absent: 200,000 rows; otherwise at most 1,000,000. 0 keeps none.
std::uint64_t tope_de_muestra(std::optional<std::uint64_t> muestra_max);

// The refusal of a path whose extension is not one of csv, tsv, txt, psv, tab, dat (any case),
// or nothing when it is one of them.
std::optional<std::string> rechazo_por_extension(const std::filesystem::path& ruta);

// {"huella":{..},"tabla":{..}}, keys in ascending byte order at every level. With
// `columnas_aparte`, `tabla.columnas` is null: they went to the caller ahead of the reply.
std::string escribir_lectura_de_tabla(const HuellaDeArchivo& huella, const TablaLeida& tabla,
                                      bool columnas_aparte = false);

// The reply's `columnas`, [{"nombre":..,"valores":[..]},..], from the header's names and the
// kept cells of each column.
std::string escribir_columnas(const std::vector<std::string>& nombres,
                              const std::vector<ValoresDeMuestra>& muestra);

// Takes the sample's columns, the header's names and the kept cells of each (what
// escribir_columnas writes as the reply's `columnas`), as soon as the sample is complete while
// the table pass goes on, so that the caller can pass them on early. True when it took them: the
// reply then holds null in their place, and the callee may move each column's cells out (the
// list keeps its length), to work on them on a thread of its own; false leaves them as they
// were. Called at most once, on the reading thread.
using AdelantoDeColumnas = std::function<bool(const std::vector<std::string>& nombres,
                                              std::vector<ValoresDeMuestra>& muestra)>;

// Worker threads for the column profiles of one reading: one less than the cores, at most 7.
unsigned hilos_de_perfil_por_omision();

// The blocking body of `zv_abrir`, on the file opened for the authorisation check: both passes
// read that one descriptor from its start. Emits progress through `emisor`, reading `reloj` for
// the throttle and for `ms`. Blocking: run it on the blocking pool, never on the main thread.
// With `hilos_de_perfil` above 0 the table pass also reads its stretches on that many threads of
// its own, and the fingerprint pass runs beside it on one more, through a second handle on the
// file; its reports still come first and the table's follow in order (the table's `ms` counts
// from the first of them). 0 reads and profiles on the calling thread alone, one pass after the
// other: the reference the threaded reading matches byte for byte, events included.
zavel::Resultado<std::string> recorrer_delimitado(
    plataforma::ArchivoDeLectura& archivo, std::optional<std::uint64_t> muestra_max,
    const EmisorDeProgreso& emisor, const Reloj& reloj,
    unsigned hilos_de_perfil = hilos_de_perfil_por_omision(),
    const AdelantoDeColumnas& adelantar = {});

// The same on a path, opened once here after its extension passed (tools, benchmarks, tests).
zavel::Resultado<std::string> recorrer_delimitado(
    const std::filesystem::path& ruta, std::optional<std::uint64_t> muestra_max,
    const EmisorDeProgreso& emisor, const Reloj& reloj,
    unsigned hilos_de_perfil = hilos_de_perfil_por_omision(),
    const AdelantoDeColumnas& adelantar = {});

}  // namespace nucleo
