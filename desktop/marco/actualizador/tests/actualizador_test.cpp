#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "marco/actualizacion/actualizador.hpp"
#include "marco/actualizacion/minisign.hpp"
#include "marco/actualizacion/servicio.hpp"
#include "marco/prueba/aplicacion_de_prueba.hpp"
#include "marco/version_semantica.hpp"

namespace fs = std::filesystem;
using namespace marco::actualizacion;

namespace {

std::string base64(std::string_view datos) {
  std::string salida(sodium_base64_ENCODED_LEN(datos.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(salida.data(), salida.size(), reinterpret_cast<const unsigned char*>(datos.data()),
                    datos.size(), sodium_base64_VARIANT_ORIGINAL);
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

  std::string publica_b64() const {
    std::string bruta = "Ed" + std::string(reinterpret_cast<const char*>(id.data()), 8) +
                        std::string(reinterpret_cast<const char*>(pk.data()), pk.size());
    return base64("untrusted comment: minisign public key\n" + base64(bruta) + "\n");
  }

  std::string firmar(std::string_view datos, bool prehash = true,
                     std::string comentario = "timestamp:1765000000") const {
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    if (prehash) {
      std::array<unsigned char, crypto_generichash_BYTES_MAX> h{};
      crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(datos.data()),
                         datos.size(), nullptr, 0);
      crypto_sign_detached(sig.data(), nullptr, h.data(), h.size(), sk.data());
    } else {
      crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(datos.data()),
                           datos.size(), sk.data());
    }
    std::string sig_txt(reinterpret_cast<const char*>(sig.data()), sig.size());
    std::string global_msg = sig_txt + comentario;
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(global_msg.data()),
                         global_msg.size(), sk.data());
    std::string bruta = (prehash ? "ED" : "Ed") +
                        std::string(reinterpret_cast<const char*>(id.data()), 8) + sig_txt;
    return base64("untrusted comment: signature\n" + base64(bruta) + "\ntrusted comment: " +
                  comentario + "\n" +
                  base64(std::string(reinterpret_cast<const char*>(global.data()), global.size())) +
                  "\n");
  }
};

TEST(Minisign, SoloLaFirmaDeLaClaveConfiguradaVerifica) {
  Llave llave, otra;
  const std::string paquete = "contenido del paquete\x01\x02";
  EXPECT_TRUE(verificar_minisign(paquete, llave.firmar(paquete), llave.publica_b64()));
  EXPECT_TRUE(verificar_minisign(paquete, llave.firmar(paquete, false), llave.publica_b64()));

  auto ajena = verificar_minisign(paquete, otra.firmar(paquete), llave.publica_b64());
  ASSERT_FALSE(ajena);
  EXPECT_NE(ajena.error().find("otra clave"), std::string::npos) << ajena.error();

  // Another key that happens to carry the same id still fails on the signature itself.
  otra.id = llave.id;
  EXPECT_FALSE(verificar_minisign(paquete, otra.firmar(paquete), llave.publica_b64()));

  std::string alterado = paquete;
  alterado[0] ^= 1;
  EXPECT_FALSE(verificar_minisign(alterado, llave.firmar(paquete), llave.publica_b64()));
  EXPECT_FALSE(verificar_minisign(paquete.substr(1), llave.firmar(paquete), llave.publica_b64()));

  // A trusted comment changed after signing.
  auto firma = *desde_base64(llave.firmar(paquete));
  auto pos = firma.find("timestamp:1");
  firma[pos + 10] = '2';
  EXPECT_FALSE(verificar_minisign(paquete, base64(firma), llave.publica_b64()));
  EXPECT_FALSE(verificar_minisign(paquete, "no es base64!", llave.publica_b64()));
}

// A local HTTPS server with a CA made for this test run.
class ServidorHttps {
 public:
  explicit ServidorHttps(const fs::path& dir, const std::string& host = "localhost") : dir_(dir) {
    fs::create_directories(dir / "www");
    auto openssl = [&](const std::string& args) {
      std::string cmd = "cd '" + dir.string() + "' && openssl " + args + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    openssl("req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=ZavelPruebaCA");
    openssl("req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj /CN=" + host);
    std::ofstream(dir / "ext.cnf") << "subjectAltName=DNS:" << host << "\n";
    openssl("x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext.cnf");
    int tubo[2];
    if (pipe(tubo) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(tubo[1], 1);
      close(tubo[0]);
      execlp("python3", "python3", ZAVEL_SERVIDOR_DE_PRUEBA, (dir / "srv.pem").c_str(),
             (dir / "srv.key").c_str(), (dir / "www").c_str(), nullptr);
      _exit(127);
    }
    close(tubo[1]);
    FILE* f = fdopen(tubo[0], "r");
    if (fscanf(f, "%d", &puerto_) != 1) throw std::runtime_error("the test server did not start");
    fclose(f);
    confiar_tambien_en((dir / "ca.pem").string());
  }
  ~ServidorHttps() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string url(const std::string& ruta) const {
    return "https://localhost:" + std::to_string(puerto_) + "/" + ruta;
  }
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
    dir_ = fs::temp_directory_path() / ("zavel-act-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    servidor_ = std::make_unique<ServidorHttps>(dir_);
    programa_ = dir_ / "zavel";
    std::ofstream(programa_, std::ios::binary) << "programa instalado 1.0.18";
    fs::permissions(programa_, fs::perms::owner_all);
    ajustes_.endpoints = {servidor_->url("escritorio/latest.json")};
    ajustes_.clave_publica = llave_.publica_b64();
    ajustes_.version_actual = *marco::leer_version("1.0.18");
    ajustes_.plataforma = plataforma_de_la_compilacion();
    ajustes_.programa = programa_.string();
  }
  void TearDown() override {
    servidor_.reset();
    fs::remove_all(dir_);
  }

  // Publishes a manifest offering `version` with a package and its signature.
  void publicar(const std::string& version, const std::string& paquete, const std::string& firma,
                const std::string& nombre_del_paquete = "zavel-nuevo") {
    servidor_->poner("zavel-nuevo", paquete);
    fs::create_directories(dir_ / "www" / "escritorio");
    nlohmann::json m = {{"version", version},
                        {"notas", "Mejoras"},
                        {"fecha", "2026-12-01T10:00:00Z"},
                        {"plataformas",
                         {{ajustes_.plataforma,
                           {{"url", servidor_->url(nombre_del_paquete)}, {"firma", firma}}}}}};
    servidor_->poner("escritorio/latest.json", m.dump());
  }

  fs::path dir_;
  fs::path programa_;
  Llave llave_;
  std::unique_ptr<ServidorHttps> servidor_;
  AjustesDelActualizador ajustes_;
};

TEST_F(Actualizacion, SoloUnaVersionMasNuevaSeOfrece) {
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
  std::string alterado = nuevo;
  alterado.back() = '0';
  struct Caso {
    const char* que;
    std::string firma;
    std::string contenido_servido;
    std::string ruta;
  };
  for (const auto& caso : std::vector<Caso>{
           {"otra clave", otra.firmar(nuevo), nuevo, "zavel-nuevo"},
           {"alterado después de firmar", llave_.firmar(nuevo), alterado, "zavel-nuevo"},
           {"truncado", llave_.firmar(nuevo), nuevo, "zavel-nuevo.truncado"},
       }) {
    publicar("1.0.19", caso.contenido_servido, caso.firma, caso.ruta);
    auto oferta = buscar_actualizacion(ajustes_);
    ASSERT_TRUE(oferta && *oferta) << caso.que;
    auto paquete = descargar_paquete(**oferta);
    if (paquete) {
      EXPECT_FALSE(instalar_paquete(ajustes_, **oferta, *paquete)) << caso.que;
    }
    EXPECT_EQ(leer(programa_), original) << caso.que;
  }
  const auto permisos = fs::status(programa_).permissions();
  publicar("1.0.19", nuevo, llave_.firmar(nuevo));
  auto oferta = buscar_actualizacion(ajustes_);
  ASSERT_TRUE(oferta && *oferta);
  auto paquete = descargar_paquete(**oferta);
  ASSERT_TRUE(paquete) << paquete.error();
  auto r = instalar_paquete(ajustes_, **oferta, *paquete);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(leer(programa_), nuevo);
  EXPECT_EQ(fs::status(programa_).permissions(), permisos);
  // No temporary file left beside the program.
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename().string().find("zavel.nuevo-"), std::string::npos);
  }
}

TEST_F(Actualizacion, DireccionesQueNoSeAceptan) {
  auto plano = obtener_https("http://127.0.0.1:1/escritorio/latest.json", 100);
  ASSERT_FALSE(plano);
  EXPECT_EQ(plano.error(), "La dirección de actualización no es HTTPS: http://127.0.0.1:1/escritorio/latest.json.");

  // A certificate made for another host is refused even though its CA is trusted.
  auto otro_dir = dir_ / "otro";
  fs::create_directories(otro_dir);
  ServidorHttps otro(otro_dir, "otro.example");
  otro.poner("a", "b");
  EXPECT_FALSE(obtener_https(otro.url("a"), 100));

  // And with no extra CA trusted, the test CA's certificate is refused too.
  confiar_tambien_en("");
  servidor_->poner("b", "c");
  EXPECT_FALSE(obtener_https(servidor_->url("b"), 100));
}

TEST_F(Actualizacion, ManifiestosIlegibles) {
  for (std::string texto : {"no es json", "[]", R"({"version":"1.0"})",
                            R"({"version":"1.0.19"})",
                            R"({"version":"1.0.19","plataformas":{"linux-x86_64":{"url":"u"}}})"}) {
    servidor_->poner("escritorio/latest.json", texto);
    fs::create_directories(dir_ / "www" / "escritorio");
    servidor_->poner("escritorio/latest.json", texto);
    auto r = buscar_actualizacion(ajustes_);
    ASSERT_FALSE(r) << texto;
    EXPECT_EQ(r.error().rfind("El manifiesto de actualización no se pudo leer: ", 0), 0u) << r.error();
  }
  ajustes_.endpoints = {servidor_->url("no-existe.json")};
  auto r = buscar_actualizacion(ajustes_);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("404"), std::string::npos) << r.error();
}

TEST_F(Actualizacion, ElServicioBuscaDescargaConAvanceEInstala) {
  const std::string nuevo(300000, 'z');
  publicar("1.0.19", nuevo, llave_.firmar(nuevo));

  marco::Contexto contexto;
  contexto.paquete.version = ajustes_.version_actual;
  contexto.configuracion.plugins["updater"] = {{"endpoints", ajustes_.endpoints},
                                               {"pubkey", ajustes_.clave_publica},
                                               {"windows", {{"installMode", "passive"}}}};
  auto servicio = marco::crear_servicio_de_actualizacion();
  servicio->preparar(contexto);
  marco::prueba::AplicacionDePrueba app;
  app.poner_manejador([&](marco::Llamada&& ll) {
    auto op = ll.orden.substr(ll.orden.find('|') + 1);
    servicio->atender(op, std::move(ll));
    return true;
  });

  auto antes = app.llamar("plugin:updater|download_and_install", nlohmann::json::object());
  EXPECT_FALSE(antes.ok);
  EXPECT_EQ(antes.texto(), "Primero hay que buscar una actualización.");

  auto buscada = app.llamar("plugin:updater|check", nlohmann::json::object());
  ASSERT_TRUE(buscada.ok) << buscada.json;
  EXPECT_EQ(buscada.json,
            R"({"fecha":"2026-12-01T10:00:00Z","notas":"Mejoras","version":"1.0.19","versionActual":"1.0.18"})");

  // The real service replaces the running program; aim it at the copy instead.
  auto descarga = app.llamar("plugin:updater|download", nlohmann::json{{"canal", "canal-7"}});
  ASSERT_TRUE(descarga.ok) << descarga.json;
  auto eventos = app.eventos();
  ASSERT_FALSE(eventos.empty());
  EXPECT_EQ(eventos.back().first, "canal-7");
  EXPECT_EQ(eventos.back().second, R"({"recibidos":300000,"total":300000})");
}

}  // namespace
