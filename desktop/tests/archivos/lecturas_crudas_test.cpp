// zv_bloque and zv_leer_bytes through the dispatcher, as the page calls them.
#include "archivos/lecturas_crudas.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <asio/use_future.hpp>
#include <filesystem>
#include <limits>

#include "archivos/archivos_frases.hpp"
#include "archivos/base64.hpp"
#include "archivos/concedidos.hpp"
#include "ayudas.hpp"
#include "comandos/en_el_pool.hpp"

namespace {

using nlohmann::json;
using prueba::CarpetaTemporal;
using prueba::kNoAutorizada;
namespace fs = std::filesystem;

// Bytes 0 to 99, each once, so any slice shows exactly which offsets were returned.
std::string cien_bytes() {
  std::string s;
  for (int i = 0; i < 100; ++i) s += static_cast<char>(i);
  return s;
}

std::string b64(const std::string& s) {
  return zavel::archivos::codificar_base64(
      std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

// One leftover byte is padded with "==", two with "=", and whole groups of three get no padding.
TEST(Base64, PublishedVectorsAndPadding) {
  // RFC 4648, section 10.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [entrada, salida] : casos) EXPECT_EQ(b64(entrada), salida) << entrada;
}

TEST(Base64, ChunksJoinWithoutPaddingInside) {
  // Past the encoder's chunk, with a tail of 1 byte: the text must equal a byte-by-byte
  // encoding, padded only at the end.
  std::string entrada(3 * (std::size_t{1} << 24) + 4, '\0');
  // The bytes vary along the whole input, so a misplaced group at the chunk joint would not match
  // by chance.
  for (std::size_t i = 0; i < entrada.size(); ++i) entrada[i] = static_cast<char>(i * 131 + 7);
  const std::string texto = b64(entrada);
  ASSERT_EQ(texto.size(), zavel::archivos::largo_base64(entrada.size()));
  // 3·2^24 + 4 leaves one byte after the last whole group, so the first "=" must sit exactly two
  // characters from the end. Any padding at the joint would appear earlier.
  EXPECT_EQ(texto.find('='), texto.size() - 2);
  static constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Compare the groups around the chunk joint and the tail.
  const std::size_t junta = 3 * (std::size_t{1} << 24);
  // Checks the first group, the last group before the joint and the first group after it. Byte
  // offset i maps to text offset i/3*4; for example the joint, 50,331,648, maps to 67,108,864.
  for (std::size_t i : {std::size_t{0}, junta - 3, junta}) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(entrada.data() + i);
    // Three bytes make a 24-bit group, which is cut into four 6-bit indices into the alphabet.
    const std::uint32_t g = (b[0] << 16) | (b[1] << 8) | b[2];
    const std::string esperado = {kAlfabeto[(g >> 18) & 63], kAlfabeto[(g >> 12) & 63],
                                  kAlfabeto[(g >> 6) & 63], kAlfabeto[g & 63]};
    EXPECT_EQ(texto.substr(i / 3 * 4, 4), esperado) << i;
  }
  // The tail byte must encode exactly as it would on its own, two padding characters included.
  EXPECT_EQ(texto.substr(texto.size() - 4), b64(entrada.substr(entrada.size() - 1)));
}

// Every test starts with the 100-byte file granted through the shell's own set.
struct Lecturas : ::testing::Test {
  Lecturas() {
    archivo = carpeta.archivo("cien.bin", cien_bytes());
    shell.autorizar(archivo);
  }
  json bloque(std::uint64_t desde, std::uint64_t tam) {
    return {{"ruta", archivo}, {"desde", desde}, {"tam", tam}};
  }
  CarpetaTemporal carpeta;
  prueba::Shell shell;
  std::string archivo;
};

TEST_F(Lecturas, BlocksByOffsetAndSize) {
  const auto datos = cien_bytes();
  const auto u64max = std::numeric_limits<std::uint64_t>::max();
  struct Caso {
    std::uint64_t desde, tam;
    std::size_t inicio, leidos;
  };
  // A size of 0 still reads one byte, as (50,0) gives the byte at 50. An offset at or past 100
  // reads nothing, even at the largest uint64, where offset plus size would wrap. A size of uint64
  // max is cut to what the file holds, and total always reports 100.
  const std::vector<Caso> casos = {
      {0, 100, 0, 100}, {0, 1'048'576, 0, 100}, {10, 5, 10, 5},    {90, 1'048'576, 90, 10},
      {50, 0, 50, 1},   {99, 0, 99, 1},         {99, 1, 99, 1},    {100, 1, 0, 0},
      {100, 0, 0, 0},   {101, 5, 0, 0},         {u64max, 1, 0, 0}, {0, u64max, 0, 100},
  };
  for (const auto& c : casos) {
    auto r = shell.llamar("zv_bloque", bloque(c.desde, c.tam));
    ASSERT_TRUE(r.ok) << r.json;
    // The reply's keys come in this order: base64, leidos, total.
    EXPECT_EQ(r.json, R"({"base64":")" + b64(datos.substr(c.inicio, c.leidos)) + R"(","leidos":)" +
                          std::to_string(c.leidos) + R"(,"total":100})")
        << c.desde << " " << c.tam;
  }
}

// A sparse 20 MiB file. Sizes of 16,777,216, one byte more and uint64 max are all cut to
// 16,777,216 bytes.
TEST_F(Lecturas, ABlockNeverExceeds16MiB) {
  const auto grande = carpeta.disperso("grande.bin", 20 * 1'048'576);
  shell.autorizar(grande);
  for (std::uint64_t tam : {std::uint64_t{16'777'216}, std::uint64_t{16'777'217},
                            std::numeric_limits<std::uint64_t>::max()}) {
    auto r = shell.llamar("zv_bloque", {{"ruta", grande}, {"desde", 1}, {"tam", tam}});
    ASSERT_TRUE(r.ok) << r.json.substr(0, 200);
    const std::string cola = R"(","leidos":16777216,"total":20971520})";
    // 11 is the length of the opening {"base64":" before the encoded text.
    EXPECT_EQ(r.json.size(), 11 + zavel::archivos::largo_base64(16'777'216) + cola.size());
    EXPECT_TRUE(r.json.ends_with(cola)) << r.json.substr(r.json.size() - 100);
  }
}

// An empty file yields an empty text, and names with quotes and backslashes come back
// JSON-escaped.
TEST_F(Lecturas, WholeFilesAndPadding) {
  struct Caso {
    std::string nombre, contenido, respuesta;
  };
  const std::vector<Caso> casos = {
      {"vacio.bin", "", R"({"base64":"","bytes":0,"nombre":"vacio.bin"})"},
      {"uno.bin", "\x01", R"({"base64":"AQ==","bytes":1,"nombre":"uno.bin"})"},
      {"dos.bin", "\x01\x02", R"({"base64":"AQI=","bytes":2,"nombre":"dos.bin"})"},
      {"tres.bin", "\x01\x02\x03", R"({"base64":"AQID","bytes":3,"nombre":"tres.bin"})"},
      {"comillas\".\\\"x", "\x01", R"({"base64":"AQ==","bytes":1,"nombre":"comillas\".\\\"x"})"},
  };
  for (const auto& c : casos) {
    const auto ruta = carpeta.archivo(c.nombre, c.contenido);
    shell.autorizar(ruta);
    auto r = shell.llamar("zv_leer_bytes", {{"ruta", ruta}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, c.respuesta);
  }
  const auto vacio = carpeta / "vacio.bin";
  // A block of an empty file reads nothing and reports a total of 0.
  auto r = shell.llamar("zv_bloque", {{"ruta", vacio}, {"desde", 0}, {"tam", 1'048'576}});
  EXPECT_EQ(r.json, R"({"base64":"","leidos":0,"total":0})");
}

// Files whose Base64 text reaches a mebibyte go through shared memory; a channel that cannot
// send them ahead (as here) gets the same reply as the smaller ones'.
TEST_F(Lecturas, LargeWholeFilesReadThroughSharedMemory) {
  // 786,432 = 3·262,144 bytes encode to exactly 1,048,576 characters. 786,429 stays 4 characters
  // short of that, so it takes the smaller path, while 786,430 already rounds up to the full
  // mebibyte.
  for (const std::size_t tam : {786'429, 786'430, 786'431, 786'432, 3'000'001}) {
    std::string contenido(tam, '\0');
    for (std::size_t i = 0; i < tam; ++i) contenido[i] = static_cast<char>((i * 131) >> 3);
    const auto ruta = carpeta.archivo("g" + std::to_string(tam) + ".bin", contenido);
    shell.autorizar(ruta);
    auto r = shell.llamar("zv_leer_bytes", {{"ruta", ruta}});
    ASSERT_TRUE(r.ok) << r.json.substr(0, 200);
    EXPECT_EQ(r.json, R"({"base64":")" + b64(contenido) + R"(","bytes":)" + std::to_string(tam) +
                          R"(,"nombre":"g)" + std::to_string(tam) + R"(.bin"})")
        << tam;
  }
}

// The link is not granted itself; it resolves to the granted file, and the name comes from the
// canonical path.
TEST_F(Lecturas, TheNameIsTheGrantedPathsNotTheRequests) {
  fs::create_symlink(archivo, carpeta / "alias.dat");
  auto r = shell.llamar("zv_leer_bytes", {{"ruta", carpeta / "alias.dat"}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(json::parse(r.json)["nombre"], "cien.bin");
}

// The ceiling is 268,435,456 bytes, so one byte more is refused. The size is shown in whole
// mebibytes: 300,000,000 / 1,048,576 ≈ 286.1 gives 286.
TEST_F(Lecturas, TheWholeFileCeiling) {
  struct Caso {
    std::uintmax_t bytes;
    std::string error;
  };
  using zavel::archivos::texto_archivo_demasiado_grande;
  const std::vector<Caso> casos = {
      {268'435'457,
       "Ese archivo son 256 MB. Un formato binario hay que tenerlo entero en memoria "
       "para descodificarlo, y el tope de esta ventana es 256 MB. El texto delimitado "
       "no tiene tope porque se recorre en streaming."},
      {300'000'000, texto_archivo_demasiado_grande(300'000'000)},
  };
  EXPECT_NE(casos[1].error.find("son 286 MB."), std::string::npos);
  for (const auto& c : casos) {
    const auto ruta = carpeta.disperso("enorme.bin", c.bytes);
    shell.autorizar(ruta);
    auto r = shell.llamar("zv_leer_bytes", {{"ruta", ruta}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto(), c.error);
  }
  // Exactly at the ceiling the file is read.
  const auto justo = carpeta.disperso("enorme.bin", 268'435'456);
  auto r = shell.llamar("zv_leer_bytes", {{"ruta", justo}});
  ASSERT_TRUE(r.ok) << r.json.substr(0, 300);
  const std::string cola = R"(","bytes":268435456,"nombre":"enorme.bin"})";
  EXPECT_EQ(r.json.size(), 11 + zavel::archivos::largo_base64(268'435'456) + cola.size());
  EXPECT_EQ(r.json.substr(0, 15), R"({"base64":"AAAA)");
  EXPECT_EQ(r.json.substr(r.json.size() - cola.size()), cola);
}

// A file small when opened that grows past the ceiling while it is read (a log being written, a
// copy under way): neither way of reading follows it further, and the reply says why.
TEST_F(Lecturas, AFileThatGrowsPastTheCeilingIsNotFollowed) {
  // The hook given to abrir_concedido grows the file past the ceiling. The opened metadata still
  // reports 100, so the hook runs after the size was taken.
  const auto crecer = [&] { fs::resize_file(archivo, 268'435'457 + 4096); };
  for (int lectura = 0; lectura < 2; ++lectura) {
    // The file is rewritten to 100 bytes each round, because the previous round grew it.
    carpeta.archivo("cien.bin", cien_bytes());
    auto abierto = zavel::archivos::abrir_concedido(*shell.autorizadas, archivo, crecer);
    ASSERT_TRUE(abierto) << abierto.error();
    ASSERT_EQ(abierto->metadatos().tamano, 100u);
    const auto error = [](auto r) { return r ? std::string("leído entero") : r.error(); };
    const std::string texto = lectura == 0
                                  ? error(zavel::archivos::leer_archivo_entero(*abierto))
                                  : error(zavel::archivos::leer_a_memoria_compartida(*abierto));
    // The text names 268,435,457, one byte over the ceiling, not the grown size of the file.
    EXPECT_EQ(texto, zavel::archivos::texto_archivo_demasiado_grande(268'435'457)) << lectura;
  }
}

// Refused: a file never granted, the empty path, an ungranted folder, and a granted file written
// with a trailing separator.
TEST_F(Lecturas, RefusalsComeBeforeAnyRead) {
  const auto ajeno = carpeta.archivo("ajeno.bin", "x");
  for (const auto& [orden, args] : std::vector<std::pair<std::string, json>>{
           {"zv_bloque", {{"ruta", ajeno}, {"desde", 0}, {"tam", 1}}},
           {"zv_leer_bytes", {{"ruta", ajeno}}},
           {"zv_leer_bytes", {{"ruta", ""}}},
           {"zv_leer_bytes", {{"ruta", carpeta.ruta()}}},
           {"zv_bloque", {{"ruta", archivo + "/"}, {"desde", 0}, {"tam", 1}}},
       }) {
    auto r = shell.llamar(orden, args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto(), kNoAutorizada) << args.dump();
  }
  // The hand-over's errors come first, even for a path that is not granted.
  auto r = shell.llamar("zv_bloque", {{"ruta", ajeno}, {"desde", 0}, {"tam", 0.5}});
  EXPECT_EQ(r.texto(),
            "invalid args `tam` for command `zv_bloque`: invalid type: floating point `0.5`, "
            "expected u64");
}

TEST_F(Lecturas, WhatCannotBeReadAsAFileEndsWithASentence) {
  fs::create_directory(carpeta / "carpeta");
  const auto sub = carpeta / "carpeta";
  const auto fifo = carpeta / "tuberia.bin";
  // The pipe is granted but never opened for writing; both reads must refuse it with the sentence.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  shell.autorizar(sub);
  shell.autorizar(fifo);
  shell.autorizar("/dev/zero");
  shell.autorizar("/dev/urandom");
  const auto no_es = zavel::archivos::texto_no_es_archivo(fifo);
  const std::string es_carpeta = "Is a directory (os error 21)";
  struct Caso {
    std::string orden;
    json args;
    std::string error;
  };
  const std::vector<Caso> casos = {
      {"zv_bloque", {{"ruta", sub}, {"desde", 0}, {"tam", 10}}, es_carpeta},
      {"zv_bloque", {{"ruta", sub}, {"desde", 1'000'000}, {"tam", 10}}, es_carpeta},
      {"zv_leer_bytes", {{"ruta", sub}}, es_carpeta},
      {"zv_bloque", {{"ruta", fifo}, {"desde", 0}, {"tam", 10}}, no_es},
      {"zv_leer_bytes", {{"ruta", fifo}}, no_es},
      // Devices that never end: read whole, they would fill the memory.
      {"zv_leer_bytes", {{"ruta", "/dev/zero"}}, zavel::archivos::texto_no_es_archivo("/dev/zero")},
      {"zv_leer_bytes",
       {{"ruta", "/dev/urandom"}},
       zavel::archivos::texto_no_es_archivo("/dev/urandom")},
      {"zv_bloque",
       {{"ruta", "/dev/zero"}, {"desde", 0}, {"tam", 10}},
       zavel::archivos::texto_no_es_archivo("/dev/zero")},
  };
  for (const auto& c : casos) {
    auto r = shell.llamar(c.orden, c.args);
    EXPECT_FALSE(r.ok) << r.json;
    EXPECT_EQ(r.texto(), c.error) << c.orden << " " << c.args.dump();
  }
  EXPECT_EQ(no_es, "«" + fifo +
                       "» no es un archivo corriente sino una tubería, un socket o un dispositivo, "
                       "y Zavel sólo lee archivos.");
}

TEST_F(Lecturas, PathsThatAreNotUtf8OrVeryLong) {
  // A name holding two bytes that are not UTF-8; the reply's name field replaces each of them,
  // while the content is unaffected.
  const auto raro = carpeta.archivo("d\xff\xfe.bin", "abc");
  shell.autorizar(raro);
  auto r = shell.llamar("zv_leer_bytes", {{"ruta", raro}});
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, R"({"base64":"YWJj","bytes":3,"nombre":"d)"
                    "\xef\xbf\xbd\xef\xbf\xbd"
                    R"(.bin"})");

  // A 10,000-byte path, far past what the system accepts for a path.
  const std::string larga =
      carpeta.ruta() + "/" + std::string(10'000 - carpeta.ruta().size() - 1, 'a');
  ASSERT_EQ(larga.size(), 10'000u);
  EXPECT_EQ(shell.llamar("zv_leer_bytes", {{"ruta", larga}}).texto(), kNoAutorizada);
  // Granted as received (it cannot be canonicalised), the read reports the system's error.
  shell.autorizar(larga);
  EXPECT_EQ(shell.llamar("zv_leer_bytes", {{"ruta", larga}}).texto(),
            "File name too long (os error 36)");
  EXPECT_EQ(shell.llamar("zv_bloque", {{"ruta", larga}, {"desde", 0}, {"tam", 1}}).texto(),
            "File name too long (os error 36)");
}

// The granted file is swapped for a link to an outside file after its check: both reads keep to
// what was opened and checked, and the outside bytes never come back.
TEST_F(Lecturas, AFileSwappedForALinkAfterItsCheckIsReadAsOpened) {
  const auto fuera = carpeta.archivo("fuera.txt", "SECRETO");
  // A link to the outside file is renamed over the granted file, so the path itself now leads
  // outside.
  const auto cambiar = [&] {
    fs::create_symlink(fuera, carpeta / "enlace");
    fs::rename(carpeta / "enlace", archivo);
  };
  for (int lectura = 0; lectura < 2; ++lectura) {
    carpeta.archivo("cien.bin", cien_bytes());
    // The hook runs after the check and the open, so the reads work on the descriptor that was
    // already checked.
    auto abierto = zavel::archivos::abrir_concedido(*shell.autorizadas, archivo, cambiar);
    ASSERT_TRUE(abierto) << abierto.error();
    ASSERT_TRUE(fs::is_symlink(archivo));
    // A 1000-byte block returns the file's 100 bytes, as does the whole-file read.
    auto r = lectura == 0 ? zavel::archivos::leer_bloque(*abierto, 0, 1000)
                          : zavel::archivos::leer_archivo_entero(*abierto);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(json::parse(*r)["base64"], b64(cien_bytes()));
    // Removes the link, so that the next round's write creates a regular file instead of writing
    // through the link into fuera.txt.
    fs::remove(archivo);
  }
  // Asked for afresh, the link leads to a file nobody granted.
  carpeta.archivo("cien.bin", "x");
  cambiar();
  // A fresh request canonicalises through the link to fuera.txt, which was never granted.
  EXPECT_EQ(shell.llamar("zv_leer_bytes", {{"ruta", archivo}}).texto(), kNoAutorizada);
}

// The opening steps' refusals carry their kind beside the sentence.
TEST_F(Lecturas, RefusalsNameTheirKind) {
  const auto ajeno = carpeta.archivo("ajeno.bin", "x");
  const auto enorme = carpeta.disperso("enorme.bin", 268'435'457);
  const auto fifo = carpeta / "tuberia.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  shell.autorizar(enorme);
  shell.autorizar(fifo);
  auto& autorizadas = *shell.autorizadas;
  struct Caso {
    std::string nombre;
    // Each result is produced while the array is initialised, before any of the checks below run.
    zavel::Resultado<plataforma::ArchivoDeLectura> r;
    std::string error;
    zavel::Clase clase;
  };
  Caso casos[] = {
      {"not granted", zavel::archivos::abrir_concedido(autorizadas, ajeno), kNoAutorizada,
       zavel::Clase::no_autorizada},
      {"over the ceiling", zavel::archivos::abrir_para_leer_entero(autorizadas, enorme),
       zavel::archivos::texto_archivo_demasiado_grande(268'435'457),
       zavel::Clase::demasiado_grande},
      {"a pipe", zavel::archivos::abrir_para_leer_entero(autorizadas, fifo),
       zavel::archivos::texto_no_es_archivo(fifo), zavel::Clase::no_es_archivo},
  };
  for (const auto& c : casos) {
    ASSERT_FALSE(c.r) << c.nombre;
    EXPECT_EQ(c.r.error(), c.error) << c.nombre;
    EXPECT_EQ(c.r.clase(), c.clase) << c.nombre;
  }
  // The plain check carries the same class as the open's refusal.
  const auto verificada = zavel::archivos::verificar_autorizada(autorizadas, ajeno);
  ASSERT_FALSE(verificada);
  EXPECT_EQ(verificada.clase(), zavel::Clase::no_autorizada);
}

// en_el_pool turns a thrown exception or a cancellation into an error. Its text starts with the
// command's prefix followed by "task ", and ends with the kind of failure.
TEST(EnElPool, AFailedTaskIsNamedByTheCommandsPrefix) {
  struct Caso {
    std::function<zavel::Resultado<std::string>()> trabajo;
    std::string_view final;
    zavel::Clase clase;
  };
  const Caso casos[] = {
      {[]() -> zavel::Resultado<std::string> { throw std::runtime_error("sin memoria"); },
       " panicked with message sin memoria", zavel::Clase::fallo_de_tarea},
      {[]() -> zavel::Resultado<std::string> { throw marco::TareaCancelada(); }, " was cancelled",
       zavel::Clase::cancelada},
  };
  for (const auto& c : casos) {
    // Runs on the global runtime's executor; use_future lets the test thread wait for the
    // coroutine's result.
    auto futuro = asio::co_spawn(
        marco::Runtime::global().ejecutor(),
        [&c]() -> asio::awaitable<std::optional<zavel::Resultado<std::string>>> {
          auto trabajo = c.trabajo;
          auto r = co_await zavel::comandos::en_el_pool(zavel::archivos::kPrefijoBloque, trabajo);
          co_return std::move(r);
        },
        asio::use_future);
    // The ten-second bound makes a stuck pool fail the test instead of hanging it.
    ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto r = *futuro.get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("no se pudo leer el bloque: task ")) << r.error();
    EXPECT_TRUE(r.error().ends_with(c.final)) << r.error();
    EXPECT_EQ(r.clase(), c.clase) << r.error();
  }
}

}  // namespace
