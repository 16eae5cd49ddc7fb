/*
 * Checks huella_de_archivo against files written into a per-test temporary folder. The checks
 * cover the size, the SHA-256 digest, the name, the path and the modification time in
 * milliseconds, along with one progress report per block read in either reading mode. They also
 * show that a throwing report ends the pass and that the next pass on the same file is whole. The
 * remaining tests cover UTF-8 repair of path bytes, the last path component, and the text of
 * system errors.
 */
#include "nucleo/huella.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ayudas.hpp"
#include "plataforma/error_del_sistema.hpp"
#include "plataforma/rutas.hpp"

namespace nucleo {
namespace {

// Sets the modification time to seconds plus nanoseconds from the Unix epoch. An ASSERT inside a
// void helper returns only from the helper, not from the test.
void poner_hora(const std::filesystem::path& ruta, std::int64_t segundos, std::int64_t nanos) {
  using namespace std::chrono;
  std::error_code e;
  std::filesystem::last_write_time(
      ruta, file_clock::from_sys(sys_time<nanoseconds>(seconds(segundos) + nanoseconds(nanos))), e);
  ASSERT_FALSE(e) << e.message();
}

TEST(Huella, EmptyFile) {
  prueba::CarpetaTemporal d;
  const auto ruta = d.escribir("vacio.csv", "");
  int llamadas = 0;
  // An empty file gives no report at all and the digest of zero bytes.
  const auto h = huella_de_archivo(ruta, [&](std::uint64_t) { ++llamadas; });
  ASSERT_TRUE(h);
  EXPECT_EQ(h->bytes, 0u);
  EXPECT_EQ(h->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(h->nombre, "vacio.csv");
  EXPECT_EQ(h->ruta, ruta.native());
}

TEST(Huella, ReportsAfterEveryRead) {
  prueba::CarpetaTemporal d;
  // The two sizes straddle 262 144 bytes: exactly that many gives one report, and one byte more
  // adds a second report at the end.
  for (std::size_t tam : {std::size_t{262'144}, std::size_t{262'145}}) {
    const auto ruta = d.escribir("a.csv", std::string(tam, 'a'));
    std::vector<std::uint64_t> reportes;
    const auto h = huella_de_archivo(ruta, [&](std::uint64_t n) { reportes.push_back(n); });
    ASSERT_TRUE(h);
    EXPECT_EQ(h->bytes, tam);
    if (tam == 262'144) {
      EXPECT_EQ(reportes, std::vector<std::uint64_t>{262'144});
    } else {
      EXPECT_EQ(reportes, (std::vector<std::uint64_t>{262'144, 262'145}));
    }
  }
}

// Computes the reference digest in memory with OpenSSL. It is written as lowercase hex, two digits
// per byte, high nibble first.
std::string sha256_en_memoria(const std::string& datos) {
  unsigned char r[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(datos.data(), datos.size(), r, &n, EVP_sha256(), nullptr), 1);
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < n; ++i) {
    hex += kDigitos[r[i] >> 4];
    hex += kDigitos[r[i] & 0x0F];
  }
  return hex;
}

// Files of many blocks, read ahead through a ring of blocks or on the caller's thread: the digest
// and the reports are those of reading them one after another, however often the ring wraps.
TEST(Huella, ManyBlocksReadAheadOrNot) {
  prueba::CarpetaTemporal d;
  std::uint32_t semilla = 11;
  // Builds 21 blocks plus 100 bytes from a linear congruential generator, taking the top byte of
  // each state.
  std::string datos(21 * kBloqueDeHuella + 100, '\0');
  for (char& c : datos) c = static_cast<char>((semilla = semilla * 1103515245u + 12345u) >> 24);
  for (const std::size_t tam :
       {3 * kBloqueDeHuella, 8 * kBloqueDeHuella, 8 * kBloqueDeHuella + 1, datos.size()}) {
    const std::string contenido = datos.substr(0, tam);
    const auto ruta = d.escribir("grande.csv", contenido);
    std::vector<std::uint64_t> esperados;
    // Expects one report at each whole block below the size, then the size itself. For example, 8
    // blocks + 1 gives B, 2B, …, 8B, 8B+1.
    for (std::uint64_t n = kBloqueDeHuella; n < tam; n += kBloqueDeHuella) esperados.push_back(n);
    esperados.push_back(tam);
    for (const auto modo : {LecturaDeHuella::adelantada, LecturaDeHuella::en_este_hilo}) {
      SCOPED_TRACE(testing::Message()
                   << tam << (modo == LecturaDeHuella::adelantada ? " ahead" : ""));
      auto archivo = plataforma::ArchivoDeLectura::abrir(ruta.native());
      ASSERT_TRUE(archivo);
      std::vector<std::uint64_t> reportes;
      const auto h = huella_de_archivo(
          *archivo, [&](std::uint64_t n) { reportes.push_back(n); }, modo);
      ASSERT_TRUE(h) << h.error();
      EXPECT_EQ(h->sha256, sha256_en_memoria(contenido));
      EXPECT_EQ(reportes, esperados);
    }
  }
}

// A report that throws (the opening was abandoned) ends the pass with the reading stopped, at
// any point of the ring; the next pass on the same file is whole.
TEST(Huella, AThrowingReportStopsTheReadingAhead) {
  prueba::CarpetaTemporal d;
  const std::string contenido(30 * kBloqueDeHuella, 'z');
  const auto ruta = d.escribir("largo.csv", contenido);
  // A 30-block file gives 30 reports, so 30 throws on the last one. The count equal to en shows
  // that no report follows the throw.
  for (const int en : {1, 2, 9, 30}) {
    SCOPED_TRACE(en);
    int reportes = 0;
    EXPECT_THROW((void)huella_de_archivo(ruta,
                                         [&](std::uint64_t) {
                                           if (++reportes == en) throw std::runtime_error("fin");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(reportes, en);
  }
  const auto h = huella_de_archivo(ruta, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->sha256, sha256_en_memoria(contenido));
}

TEST(Huella, KnownDigestAndJsonForm) {
  prueba::CarpetaTemporal d;
  const auto ruta = d.escribir("abc.txt", "abc");
  // 1 700 000 000 s and 123 999 999 ns become 1700000000123 ms: the remainder is truncated, not
  // rounded.
  poner_hora(ruta, 1'700'000'000, 123'999'999);
  const auto h = huella_de_archivo(ruta, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(
      serializar_huella(*h).dump(),
      R"({"bytes":3,"modificado":1700000000123,"nombre":"abc.txt","ruta":")" + ruta.native() +
          R"(","sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"})");
}

TEST(Huella, ModifiedTimeBefore1970IsLeftOut) {
  prueba::CarpetaTemporal d;
  const auto ruta = d.escribir("viejo.csv", "x");
  // −1 s + 999 000 000 ns is 1 ms before the epoch, so modificado is absent and its JSON key is
  // left out. Exactly 0 is kept as 0.
  poner_hora(ruta, -1, 999'000'000);
  auto h = huella_de_archivo(ruta, nullptr);
  ASSERT_TRUE(h);
  EXPECT_FALSE(h->modificado.has_value());
  EXPECT_FALSE(serializar_huella(*h).contains("modificado"));
  poner_hora(ruta, 0, 0);
  h = huella_de_archivo(ruta, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->modificado, 0u);
}

TEST(Huella, InvalidPathBytesBecomeReplacement) {
  prueba::CarpetaTemporal d;
  // The lone 0xFF byte becomes EF BF BD in both the name and the path, which lets the JSON dump
  // succeed.
  const auto ruta = d.escribir("da\xFFtos.csv", "1");
  const auto h = huella_de_archivo(ruta, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->nombre, "da\xEF\xBF\xBDtos.csv");
  EXPECT_EQ(h->ruta, (d.ruta() / "da\xEF\xBF\xBDtos.csv").native());
  EXPECT_NO_THROW((void)serializar_huella(*h).dump());
}

TEST(Huella, LastComponent) {
  struct Caso {
    std::string_view ruta;
    std::optional<std::string_view> final;
  };
  // Trailing slashes and "." are skipped. "..", the root, an empty path and "." give no component,
  // while a name that is only ".csv" is kept.
  const Caso casos[] = {
      {"/a/b/datos.csv", "datos.csv"},
      {"datos.csv", "datos.csv"},
      {"/a/b.csv/", "b.csv"},
      {"/a/b.csv/.", "b.csv"},
      {"/a/..", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"/a/.csv", ".csv"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(plataforma::componente_final(c.ruta), c.final) << c.ruta;
  }
}

TEST(Huella, FolderCannotBeRead) {
  prueba::CarpetaTemporal d;
  const auto h = huella_de_archivo(d.ruta(), nullptr);
  ASSERT_FALSE(h);
  // System errors read as the description followed by the OS error number in parentheses.
  EXPECT_EQ(h.error(), "Is a directory (os error 21)");
}

TEST(Huella, SystemErrors) {
  prueba::CarpetaTemporal d;
  const auto h = huella_de_archivo(d.ruta() / "no-existe.csv", nullptr);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(plataforma::descripcion_de_error(13), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace nucleo
