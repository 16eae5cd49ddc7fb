/*
 * Tests minisign parsing and verification, the check on the signed file name, HTTPS fetching and
 * the full check, download and install flow. Llave signs data in minisign's format with a fresh
 * key. ServidorHttps runs a local Python HTTPS server whose certificate comes from a CA made for
 * the run. The Actualizacion fixture creates a temporary folder holding a fake installed program,
 * starts the server, and fills settings that point at it; tests publish a manifest and package,
 * then call buscar_actualizacion, descargar_paquete and instalar_paquete or the service's page
 * calls. Several tests also check that a refusal leaves the program unchanged and no download
 * files behind.
 */
#include "marco/actualizacion/actualizador.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "marco/actualizacion/minisign.hpp"
#include "marco/actualizacion/servicio.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"
#include "marco/version_semantica.hpp"
#include "plataforma/reemplazo_atomico.hpp"

namespace fs = std::filesystem;
using namespace marco::actualizacion;

namespace {

std::string base64(std::string_view datos) {
  // The encoded length libsodium reports includes room for a terminating NUL.
  std::string salida(sodium_base64_ENCODED_LEN(datos.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(salida.data(), salida.size(),
                    reinterpret_cast<const unsigned char*>(datos.data()), datos.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  salida.pop_back();  // the terminating NUL
  return salida;
}

// A minisign key made here, to sign packages the way the release process would.
struct Llave {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  std::array<unsigned char, 8> id{};

  Llave() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk.data(), sk.data());
    randombytes_buf(id.data(), id.size());
  }

  // Builds the raw key blob, then Base64-encodes the whole key file text, because the settings
  // carry the key file, not the bare key.
  std::string publica_b64() const {
    std::string bruta = "Ed" + std::string(reinterpret_cast<const char*>(id.data()), 8) +
                        std::string(reinterpret_cast<const char*>(pk.data()), pk.size());
    return base64("untrusted comment: minisign public key\n" + base64(bruta) + "\n");
  }

  // The trusted comment as `minisign -S` writes it for a file called `nombre`.
  std::string firmar(std::string_view datos, bool prehash = true,
                     const std::string& nombre = "zavel-1.0.19-linux-x86_64") const {
    // A prehashed signature gets the "\thashed" field, following the comment format the signing
    // tool uses.
    return firmar_con_comentario(
        datos, prehash, "timestamp:1765000000\tfile:" + nombre + (prehash ? "\thashed" : ""));
  }

  std::string firmar_con_comentario(std::string_view datos, bool prehash,
                                    const std::string& comentario) const {
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    // Prehash signs the generichash digest of the data and is marked "ED"; otherwise the data
    // itself is signed and marked "Ed".
    if (prehash) {
      std::array<unsigned char, crypto_generichash_BYTES_MAX> h{};
      crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(datos.data()),
                         datos.size(), nullptr, 0);
      crypto_sign_detached(sig.data(), nullptr, h.data(), h.size(), sk.data());
    } else {
      crypto_sign_detached(sig.data(), nullptr,
                           reinterpret_cast<const unsigned char*>(datos.data()), datos.size(),
                           sk.data());
    }
    std::string sig_txt(reinterpret_cast<const char*>(sig.data()), sig.size());
    // The global signature covers the raw signature bytes followed by the comment, the same
    // concatenation leer_firma_minisign verifies.
    std::string global_msg = sig_txt + comentario;
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(global_msg.data()),
                         global_msg.size(), sk.data());
    std::string bruta = (prehash ? "ED" : "Ed") +
                        std::string(reinterpret_cast<const char*>(id.data()), 8) + sig_txt;
    // Inner Base64 encodes each binary line; the outer Base64 wraps the whole signature file,
    // matching how signatures are published in the manifest.
    return base64("untrusted comment: signature\n" + base64(bruta) +
                  "\ntrusted comment: " + comentario + "\n" +
                  base64(std::string(reinterpret_cast<const char*>(global.data()), global.size())) +
                  "\n");
  }
};

TEST(Minisign, SoloLaFirmaDeLaClaveConfiguradaVerifica) {
  Llave llave, otra;
  const std::string paquete = "contenido del paquete\x01\x02";
  // Both the prehashed and the legacy form must verify against the matching key.
  EXPECT_TRUE(verificar_minisign(paquete, llave.firmar(paquete), llave.publica_b64()));
  EXPECT_TRUE(verificar_minisign(paquete, llave.firmar(paquete, false), llave.publica_b64()));

  // A key with a different id fails on the id check, so the error names the other key.
  auto ajena = verificar_minisign(paquete, otra.firmar(paquete), llave.publica_b64());
  ASSERT_FALSE(ajena);
  EXPECT_NE(ajena.error().find("otra clave"), std::string::npos) << ajena.error();

  // Another key that happens to carry the same id still fails on the signature itself.
  otra.id = llave.id;
  EXPECT_FALSE(verificar_minisign(paquete, otra.firmar(paquete), llave.publica_b64()));

  std::string alterado = paquete;
  alterado[0] ^= 1;
  EXPECT_FALSE(verificar_minisign(alterado, llave.firmar(paquete), llave.publica_b64()));
  // A flipped bit and a dropped first byte must both fail against the original signature.
  EXPECT_FALSE(verificar_minisign(paquete.substr(1), llave.firmar(paquete), llave.publica_b64()));

  // A trusted comment changed after signing.
  auto firma = *desde_base64(llave.firmar(paquete));
  auto pos = firma.find("timestamp:1");
  // "timestamp:" is 10 characters, so pos + 10 is the first digit; "1765000000" becomes
  // "2765000000" and the global signature no longer matches.
  firma[pos + 10] = '2';
  EXPECT_FALSE(verificar_minisign(paquete, base64(firma), llave.publica_b64()));
  // The '!' and spaces make Base64 decoding fail.
  EXPECT_FALSE(verificar_minisign(paquete, "no es base64!", llave.publica_b64()));
}

TEST(Minisign, ElPaqueteFirmadoLlevaLaVersion) {
  // A name in a subfolder keeps only its last part, space-separated fields are accepted, and a
  // missing or empty file field gives nullopt.
  for (auto [comentario, nombre] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"timestamp:1797459191\tfile:zavel-1.0.19-linux-x86_64\thashed",
            "zavel-1.0.19-linux-x86_64"},
           {"timestamp:1797459191\tfile:dist/zavel-1.0.19-linux-x86_64",
            "zavel-1.0.19-linux-x86_64"},
           {"timestamp:1 file:zavel-1.0.19", "zavel-1.0.19"},
           {"timestamp:1797459191", std::nullopt},
           {"timestamp:1\tfile:", std::nullopt},
       }) {
    EXPECT_EQ(archivo_firmado(comentario), nombre) << comentario;
  }
  const std::string p = "linux-x86_64";
  // The version must appear whole and bounded, with either separator style and with package
  // suffixes such as .deb or .AppImage. Longer numbers, another architecture or an extra component
  // must not match.
  for (auto [nombre, version, lleva] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"zavel-1.0.19-linux-x86_64", "1.0.19", true},
           {"zavel-1.0.19", "1.0.19", true},
           {"zavel_1.0.19_amd64.deb", "1.0.19", true},
           {"zavel-1.0.19.AppImage", "1.0.19", true},
           {"zavel-1.0.19-linux-x86_64.tar.gz", "1.0.19", true},
           {"zavel-1.0.19-rc.1-linux-x86_64", "1.0.19-rc.1", true},
           {"zavel-1.0.17-linux-x86_64", "1.0.19", false},
           {"zavel-1.0.19-rc.1-linux-x86_64", "1.0.19", false},  // a pre-release is older
           {"zavel-1.0.19-linux-aarch64", "1.0.19", false},
           {"zavel-1.0.190-linux-x86_64", "1.0.19", false},
           {"zavel-11.0.19-linux-x86_64", "1.0.19", false},
           {"zavel-1.0.19.1", "1.0.19", false},
           {"zavel1.0.19", "1.0.19", false},
       }) {
    EXPECT_EQ(nombre_lleva_la_version(nombre, version, p), lleva) << nombre << " " << version;
  }
}

TEST(Minisign, LosDatosSeVerificanPorPiezas) {
  Llave llave;
  // 3 MiB of random data, fed in 65537-byte pieces: 47 full pieces plus a last one of 65489 bytes,
  // so pieces cross any power-of-two boundary.
  std::string datos(3 << 20, '\0');
  randombytes_buf(datos.data(), datos.size());
  for (bool prehash : {true, false}) {
    auto firma = leer_firma_minisign(llave.firmar(datos, prehash), llave.publica_b64());
    ASSERT_TRUE(firma) << firma.error();
    VerificadorMinisign v(*firma);
    for (size_t desde = 0; desde < datos.size(); desde += 65537) {
      v.agregar(std::string_view(datos).substr(desde, 65537));
    }
    auto r = v.terminar();
    EXPECT_TRUE(r) << r.error();
  }
  // A legacy signature keeps the message to verify it, so its size is bounded.
  auto firma = leer_firma_minisign(llave.firmar("x", false), llave.publica_b64());
  ASSERT_TRUE(firma);
  VerificadorMinisign v(*firma);
  const std::string mib(1 << 20, 'x');
  // The loop runs (limit in MiB) + 1 times, so one MiB more than the limit is fed and the buffer
  // must overflow.
  for (std::uint64_t i = 0; i <= kMaximoSinResumen >> 20; ++i) v.agregar(mib);
  auto r = v.terminar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "La firma de la actualización no es válida (una firma sin resumen previo solo se "
            "admite en paquetes de hasta 64 MiB; fírmelo con minisign -S, que firma su resumen); "
            "no se instaló nada.");
}

// A local HTTPS server with a CA made for this test run.
class ServidorHttps {
 public:
  // The certificate is made for host, while url always connects to localhost, so any other host
  // produces a name mismatch.
  explicit ServidorHttps(const fs::path& dir, const std::string& host = "localhost") : dir_(dir) {
    fs::create_directories(dir / "www");
    // Every command runs in dir, so the key and certificate files land there; a failing command
    // stops the test with its text.
    auto openssl = [&](const std::string& args) {
      std::string cmd = "cd '" + dir.string() + "' && openssl " + args + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    openssl(
        "req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "
        "/CN=ZavelPruebaCA");
    openssl("req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj /CN=" + host);
    // The subject alternative name is what TLS clients compare to the host; the common name alone
    // would not match.
    std::ofstream(dir / "ext.cnf") << "subjectAltName=DNS:" << host << "\n";
    openssl(
        "x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 "
        "-extfile ext.cnf");
    int tubo[2];
    if (pipe(tubo) != 0) throw std::runtime_error("pipe");
    // The child's stdout becomes the pipe, and the server script, passed in from the build, prints
    // its port there.
    pid_ = fork();
    if (pid_ == 0) {
      dup2(tubo[1], 1);
      close(tubo[0]);
      execlp("python3", "python3", ZAVEL_SERVIDOR_DE_PRUEBA, (dir / "srv.pem").c_str(),
             (dir / "srv.key").c_str(), (dir / "www").c_str(), nullptr);
      // Runs only if exec failed; the parent then reads no port and throws.
      _exit(127);
    }
    close(tubo[1]);
    FILE* f = fdopen(tubo[0], "r");
    // Blocks until the child has printed its port, so the server is listening before any test uses
    // it.
    if (fscanf(f, "%d", &puerto_) != 1) throw std::runtime_error("the test server did not start");
    fclose(f);
  }
  // SIGTERM stops the server, and waitpid reaps it so no zombie outlives the test.
  ~ServidorHttps() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The CA this server's certificate was made with.
  std::string ca() const { return (dir_ / "ca.pem").string(); }
  std::string url(const std::string& ruta) const {
    return "https://localhost:" + std::to_string(puerto_) + "/" + ruta;
  }
  // Written under www, the folder the server is given to serve.
  void poner(const std::string& nombre, std::string_view contenido) const {
    std::ofstream(dir_ / "www" / nombre, std::ios::binary) << contenido;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int puerto_ = 0;
};

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Actualizacion : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per process id keeps parallel test runs apart, and removing it first clears
    // anything a crashed run left behind.
    dir_ = fs::temp_directory_path() / ("zavel-act-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    servidor_ = std::make_unique<ServidorHttps>(dir_);
    programa_ = dir_ / "zavel";
    // The fake program's contents are what tests compare after a refused or successful install.
    std::ofstream(programa_, std::ios::binary) << "programa instalado 1.0.18";
    fs::permissions(programa_, fs::perms::owner_all);
    ajustes_.endpoints = {servidor_->url("escritorio/latest.json")};
    ajustes_.clave_publica = llave_.publica_b64();
    // The published 1.0.19 must read as newer than this current version.
    ajustes_.version_actual = *marco::leer_version("1.0.18");
    ajustes_.plataforma = plataforma_de_la_compilacion();
    ajustes_.programa = programa_.string();
    ajustes_.archivo_ca = servidor_->ca();
  }
  void TearDown() override {
    servidor_.reset();
    fs::remove_all(dir_);
  }

  // Publishes a manifest offering `version` with a package and its signature.
  void publicar(const std::string& version, const std::string& paquete, const std::string& firma,
                const std::string& nombre_del_paquete = "zavel-nuevo") {
    // The package is always stored as "zavel-nuevo", but the URL can name another path, so a
    // missing or different file is served for that case.
    servidor_->poner("zavel-nuevo", paquete);
    fs::create_directories(dir_ / "www" / "escritorio");
    nlohmann::json m = {
        {"version", version},
        {"notas", "Mejoras"},
        {"fecha", "2026-12-01T10:00:00Z"},
        {"plataformas",
         {{ajustes_.plataforma, {{"url", servidor_->url(nombre_del_paquete)}, {"firma", firma}}}}}};
    servidor_->poner("escritorio/latest.json", m.dump());
  }

  // New files left beside the program.
  std::vector<std::string> restos() const {
    std::vector<std::string> salida;
    for (const auto& e : fs::directory_iterator(dir_)) {
      auto nombre = e.path().filename().string();
      // Matches only the temporary names that a download leaves beside the program.
      if (nombre.rfind("zavel.nuevo-", 0) == 0) salida.push_back(nombre);
    }
    return salida;
  }

  fs::path dir_;
  fs::path programa_;
  Llave llave_;
  std::unique_ptr<ServidorHttps> servidor_;
  AjustesDelActualizador ajustes_;
};

TEST_F(Actualizacion, SoloUnaVersionMasNuevaSeOfrece) {
  // Equal and older versions are not offered, but a 1.0.19 pre-release still ranks above 1.0.18.
  for (auto [version, ofrecida] : {std::pair{"1.0.19", true}, std::pair{"1.0.18", false},
                                   std::pair{"1.0.17", false}, std::pair{"1.0.19-rc.1", true}}) {
    publicar(version, "x", llave_.firmar("x"));
    auto r = buscar_actualizacion(ajustes_);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->has_value(), ofrecida) << version;
  }
}

TEST_F(Actualizacion, InstalaSoloUnPaqueteFirmadoConLaClaveConfigurada) {
  const std::string nuevo = "programa nuevo 1.0.19";
  const std::string original = leer(programa_);
  Llave otra;
  // The last character '9' becomes '0', so the served bytes differ from what was signed.
  std::string alterado = nuevo;
  alterado.back() = '0';
  struct Caso {
    const char* que;
    std::string firma;
    std::string contenido_servido;
    std::string ruta;
  };
  // Every case must fail in descargar_paquete, before the program is touched and with no temporary
  // file left behind.
  for (const auto& caso : std::vector<Caso>{
           {"otra clave", otra.firmar(nuevo), nuevo, "zavel-nuevo"},
           {"alterado después de firmar", llave_.firmar(nuevo), alterado, "zavel-nuevo"},
           {"truncado", llave_.firmar(nuevo), nuevo, "zavel-nuevo.truncado"},
           {"no existe", llave_.firmar(nuevo), nuevo, "no-existe"},
       }) {
    publicar("1.0.19", caso.contenido_servido, caso.firma, caso.ruta);
    auto oferta = buscar_actualizacion(ajustes_);
    ASSERT_TRUE(oferta && *oferta) << caso.que;
    EXPECT_FALSE(descargar_paquete(ajustes_, **oferta)) << caso.que;
    EXPECT_EQ(leer(programa_), original) << caso.que;
    EXPECT_EQ(restos(), std::vector<std::string>()) << caso.que;
  }
  // Distinctive bits let the test check that an install keeps the program's permissions.
  fs::permissions(programa_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const auto permisos = fs::status(programa_).permissions();
  publicar("1.0.19", nuevo, llave_.firmar(nuevo));
  auto oferta = buscar_actualizacion(ajustes_);
  ASSERT_TRUE(oferta && *oferta);
  auto paquete = descargar_paquete(ajustes_, **oferta);
  ASSERT_TRUE(paquete) << paquete.error();
  // Downloaded beside the program, for its owner only, and the program not yet touched.
  EXPECT_EQ(fs::path(paquete->archivo.ruta()).parent_path(), dir_);
  // The downloaded file is readable and writable by its owner only until it is installed.
  EXPECT_EQ(fs::status(paquete->archivo.ruta()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(leer(paquete->archivo.ruta()), nuevo);
  EXPECT_EQ(leer(programa_), original);
  auto r = instalar_paquete(std::move(paquete).valor());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(leer(programa_), nuevo);
  EXPECT_EQ(fs::status(programa_).permissions(), permisos);
  EXPECT_EQ(restos(), std::vector<std::string>());
}

// The manifest's version is not signed; the package name in the signed comment is.
TEST_F(Actualizacion, UnPaqueteViejoOfrecidoComoNuevoSeRechazaAntesDeDescargar) {
  const std::string viejo = "programa viejo 1.0.17";
  const std::string original = leer(programa_);
  struct Caso {
    std::string firma;
    std::string error;
  };
  // One signature names an older package and the other names none; both must be rejected before
  // any byte of the package is fetched.
  for (const auto& caso : std::vector<Caso>{
           {llave_.firmar(viejo, true, "zavel-1.0.17-linux-x86_64"),
            "La firma de la actualización no es válida (firma el paquete "
            "«zavel-1.0.17-linux-x86_64», no la versión 1.0.19 que se ofrece); no se instaló "
            "nada."},
           {llave_.firmar_con_comentario(viejo, true, "timestamp:1765000000"),
            "La firma de la actualización no es válida (su comentario firmado no nombra el "
            "paquete); no se instaló nada."},
       }) {
    publicar("1.0.19", viejo, caso.firma);
    auto oferta = buscar_actualizacion(ajustes_);
    ASSERT_TRUE(oferta && *oferta);
    bool descargo = false;
    // The progress callback staying unused shows the refusal came before the download started.
    auto r = descargar_paquete(
        ajustes_, **oferta, [&](std::uint64_t, std::optional<std::uint64_t>) { descargo = true; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), caso.error);
    EXPECT_FALSE(descargo);
    EXPECT_EQ(leer(programa_), original);
    EXPECT_EQ(restos(), std::vector<std::string>());
  }
}

// Signatures made by the minisign program itself, with its default trusted comment.
TEST_F(Actualizacion, FirmasDeMinisign) {
  auto minisign = [&](const std::string& args) {
    std::string cmd = "cd '" + dir_.string() + "' && minisign " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  };
  // Makes a key pair without a password, so signing needs no input.
  minisign("-G -W -p clave.pub -s clave.sec");
  ajustes_.clave_publica = base64(leer(dir_ / "clave.pub"));
  const std::string original = leer(programa_);
  auto firmado = [&](const std::string& nombre, const std::string& contenido, bool prehash) {
    std::ofstream(dir_ / nombre, std::ios::binary) << contenido;
    // "-l" makes the legacy non-prehashed signature; without it the signature is prehashed.
    minisign("-S -s clave.sec -m " + nombre + (prehash ? "" : " -l"));
    return base64(leer(dir_ / (nombre + ".minisig")));
  };

  // The tool's default comment names the signed file, so a package named for 1.0.17 must be
  // refused for a 1.0.19 offer.
  publicar("1.0.19", "viejo", firmado("zavel-1.0.17-linux-x86_64", "viejo", true));
  auto oferta = buscar_actualizacion(ajustes_);
  ASSERT_TRUE(oferta && *oferta);
  EXPECT_FALSE(descargar_paquete(ajustes_, **oferta));
  EXPECT_EQ(leer(programa_), original);

  // Both signature forms must install, the legacy one first.
  for (bool prehash : {false, true}) {
    const std::string nuevo = std::string("programa nuevo ") + (prehash ? "resumido" : "entero");
    publicar("1.0.19", nuevo, firmado("zavel-1.0.19-linux-x86_64", nuevo, prehash));
    oferta = buscar_actualizacion(ajustes_);
    ASSERT_TRUE(oferta && *oferta);
    auto paquete = descargar_paquete(ajustes_, **oferta);
    ASSERT_TRUE(paquete) << paquete.error();
    ASSERT_TRUE(instalar_paquete(std::move(paquete).valor()));
    EXPECT_EQ(leer(programa_), nuevo);
  }
}

// Permission bits stop nothing for root, so as root the check runs in a child that became the
// unprivileged user "nobody", in a folder that user owns.
plataforma::ReemplazoDelPrograma reemplazo_sin_privilegios(const fs::path& programa) {
  // Without root, this process's own permissions already apply.
  if (geteuid() != 0) return plataforma::reemplazo_del_programa(programa);
  pid_t hijo = fork();
  if (hijo == 0) {
    // Exits 99 if dropping privileges fails, which the check below treats as a failure.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(static_cast<int>(plataforma::reemplazo_del_programa(programa)));
  }
  int estado = 0;
  waitpid(hijo, &estado, 0);
  // The result enum travels as the child's exit status, so only normal exits below 3 are taken as
  // results.
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) < 3) << estado;
  return static_cast<plataforma::ReemplazoDelPrograma>(WEXITSTATUS(estado));
}

TEST_F(Actualizacion, UnProgramaQueNoSePuedeReemplazarSeRechazaAntesDeDescargar) {
  using plataforma::ReemplazoDelPrograma;
  const auto carpeta = dir_ / "programas";
  fs::create_directories(carpeta);
  // As root, the folder is given to the unprivileged user so that its permission bits decide the
  // result.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(carpeta.c_str(), 65534, 65534), 0);
  }
  // Writable means replaceable, and read-only (0555) gives sin_escritura.
  for (auto [modo, esperado] : {std::pair{fs::perms(0755), ReemplazoDelPrograma::posible},
                                std::pair{fs::perms(0555), ReemplazoDelPrograma::sin_escritura}}) {
    fs::permissions(carpeta, modo);
    EXPECT_EQ(reemplazo_sin_privilegios(carpeta / "zavel"), esperado) << static_cast<int>(modo);
  }
  // Where the package manager installs, whoever runs it and whatever the bits say.
  for (const char* ruta : {"/usr/bin/zavel", "/usr/lib/zavel/zavel", "/bin/zavel", "/sbin/zavel"}) {
    // These system paths are reported as del_sistema whatever their permission bits.
    EXPECT_EQ(plataforma::reemplazo_del_programa(ruta), ReemplazoDelPrograma::del_sistema) << ruta;
  }
  // /usr/local is not among the system paths.
  EXPECT_NE(plataforma::reemplazo_del_programa("/usr/local/bin/zavel"),
            ReemplazoDelPrograma::del_sistema);

  const std::string nuevo = "programa nuevo 1.0.19";
  publicar("1.0.19", nuevo, llave_.firmar(nuevo));
  auto oferta = buscar_actualizacion(ajustes_);
  ASSERT_TRUE(oferta && *oferta);
  // The system folder case needs no existing folder; a missing folder cannot be written and gives
  // the other message. Neither may start the download.
  for (auto [programa, error] : std::vector<std::pair<std::string, std::string>>{
           {"/usr/lib/zavel-prueba/zavel",
            "El programa está instalado en una carpeta del sistema (/usr/lib/zavel-prueba); sus "
            "actualizaciones llegan por el gestor de paquetes."},
           {(dir_ / "no-existe/zavel").string(),
            "El programa está en una carpeta en la que no se puede escribir (" +
                (dir_ / "no-existe").string() +
                "); sus actualizaciones llegan por el gestor de paquetes."},
       }) {
    ajustes_.programa = programa;
    bool descargo = false;
    auto r = descargar_paquete(
        ajustes_, **oferta, [&](std::uint64_t, std::optional<std::uint64_t>) { descargo = true; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), error);
    EXPECT_FALSE(descargo);
  }
  // Checks that no refusal creates the system folder as a side effect.
  EXPECT_FALSE(fs::exists("/usr/lib/zavel-prueba"));
}

TEST_F(Actualizacion, DireccionesQueNoSeAceptan) {
  // Port 1 is never contacted, because the address is refused by its scheme first.
  auto plano = obtener_https("http://127.0.0.1:1/escritorio/latest.json", 100);
  ASSERT_FALSE(plano);
  EXPECT_EQ(
      plano.error(),
      "La dirección de actualización no es HTTPS: http://127.0.0.1:1/escritorio/latest.json.");

  // A certificate made for another host is refused even though its CA is trusted.
  auto otro_dir = dir_ / "otro";
  fs::create_directories(otro_dir);
  ServidorHttps otro(otro_dir, "otro.example");
  otro.poner("a", "b");
  // The CA is trusted, but the certificate names otro.example while url connects to localhost.
  EXPECT_FALSE(obtener_https(otro.url("a"), 100, {}, otro.ca()));

  // And against the system's store alone, the test CA's certificate is refused too.
  servidor_->poner("b", "c");
  // Passing the CA file makes the download succeed, which shows the failure on the next line comes
  // only from the default store.
  ASSERT_TRUE(obtener_https(servidor_->url("b"), 100, {}, servidor_->ca()));
  EXPECT_FALSE(obtener_https(servidor_->url("b"), 100));
}

TEST_F(Actualizacion, ManifiestosIlegibles) {
  // Not JSON, not an object, an incomplete version, no platforms, and a platform without a
  // signature must all fail with the manifest prefix.
  for (std::string texto : {"no es json", "[]", R"({"version":"1.0"})", R"({"version":"1.0.19"})",
                            R"({"version":"1.0.19","plataformas":{"linux-x86_64":{"url":"u"}}})"}) {
    servidor_->poner("escritorio/latest.json", texto);
    fs::create_directories(dir_ / "www" / "escritorio");
    servidor_->poner("escritorio/latest.json", texto);
    auto r = buscar_actualizacion(ajustes_);
    ASSERT_FALSE(r) << texto;
    EXPECT_EQ(r.error().rfind("El manifiesto de actualización no se pudo leer: ", 0), 0u)
        << r.error();
  }
  // A missing manifest must surface the server's 404 in the message.
  ajustes_.endpoints = {servidor_->url("no-existe.json")};
  auto r = buscar_actualizacion(ajustes_);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("404"), std::string::npos) << r.error();
}

TEST_F(Actualizacion, ElServicioBuscaDescargaConAvanceEInstala) {
  // Large enough that the download arrives in several pieces, so progress is reported more than
  // once.
  const std::string nuevo(300000, 'z');
  publicar("1.0.19", nuevo, llave_.firmar(nuevo));

  marco::DescripcionDeAplicacion descripcion = marco::prueba::descripcion_de_prueba();
  descripcion.paquete.version = ajustes_.version_actual;
  // The "windows" entry is ignored by preparar, which reads only endpoints and pubkey.
  descripcion.configuracion.plugins["updater"] = {{"endpoints", ajustes_.endpoints},
                                                  {"pubkey", ajustes_.clave_publica},
                                                  {"windows", {{"installMode", "passive"}}}};
  // Each operation must be allowed for the main window, or the bridge would refuse the call before
  // it reaches the service.
  for (const char* op : {"check", "download", "install", "download_and_install"}) {
    marco::Concesion concesion;
    concesion.ventanas = {"main"};
    descripcion.permisos.permitidas[std::string("plugin:updater|") + op] = {concesion};
  }
  // The real service replaces the running program; aim it at the copy instead, and trust the
  // server's CA. The page's calls reach it through the headless application's bridge.
  auto app_para = [&](const std::string& programa) {
    marco::Constructor constructor;
    constructor.servicio(marco::crear_servicio_de_actualizacion(
        [&](marco::actualizacion::AjustesDelActualizador& a) {
          a.programa = programa;
          a.archivo_ca = servidor_->ca();
        }));
    return std::make_unique<marco::prueba::AplicacionDePrueba>(std::move(constructor), descripcion);
  };
  auto propia = app_para(programa_.string());
  auto& app = *propia;

  // Called before any check, so the empty offer is refused.
  auto antes = app.llamar("plugin:updater|download_and_install", nlohmann::json::object());
  EXPECT_FALSE(antes.ok);
  EXPECT_EQ(antes.texto(), "Primero hay que buscar una actualización.");

  auto buscada = app.llamar("plugin:updater|check", nlohmann::json::object());
  ASSERT_TRUE(buscada.ok) << buscada.json;
  EXPECT_EQ(
      buscada.json,
      R"({"fecha":"2026-12-01T10:00:00Z","notas":"Mejoras","version":"1.0.19","versionActual":"1.0.18"})");

  // The "canal" argument selects where avance_por_canal emits.
  auto descarga = app.llamar("plugin:updater|download", nlohmann::json{{"canal", "canal-7"}});
  ASSERT_TRUE(descarga.ok) << descarga.json;
  auto eventos = app.eventos();
  ASSERT_FALSE(eventos.empty());
  EXPECT_EQ(eventos.back().first, "canal-7");
  // The last event is the forced end report, with received bytes equal to the total length.
  EXPECT_EQ(eventos.back().second, R"({"recibidos":300000,"total":300000})");
  // After a download only, exactly one temporary file sits beside the program, which is itself
  // unchanged.
  EXPECT_EQ(restos().size(), 1u);
  EXPECT_NE(leer(programa_), nuevo);

  // Installs the package stored by the earlier download call.
  auto instalada = app.llamar("plugin:updater|install", nlohmann::json::object());
  ASSERT_TRUE(instalada.ok) << instalada.json;
  EXPECT_EQ(leer(programa_), nuevo);
  // The install took the package, so a second install has nothing to install.
  auto otra_vez = app.llamar("plugin:updater|install", nlohmann::json::object());
  EXPECT_EQ(otra_vez.texto(), "Primero hay que descargar la actualización.");

  // Installed by the package manager: the check still answers, the rest refuse at once.
  auto del_sistema = app_para("/usr/lib/zavel-prueba/zavel");
  // A check still succeeds for a program installed in a system folder.
  buscada = del_sistema->llamar("plugin:updater|check", nlohmann::json::object());
  ASSERT_TRUE(buscada.ok) << buscada.json;
  // Every operation that downloads or installs is refused with the system-folder message before
  // any transfer starts.
  for (const char* op : {"download", "install", "download_and_install"}) {
    auto r = del_sistema->llamar(std::string("plugin:updater|") + op, nlohmann::json::object());
    EXPECT_FALSE(r.ok) << op;
    EXPECT_EQ(r.texto(),
              "El programa está instalado en una carpeta del sistema (/usr/lib/zavel-prueba); sus "
              "actualizaciones llegan por el gestor de paquetes.")
        << op;
  }
}

}  // namespace
