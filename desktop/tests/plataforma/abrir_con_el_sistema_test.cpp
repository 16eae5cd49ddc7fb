// The desktop opener, with a stand-in `xdg-open` first on the PATH.
#include "plataforma/abrir_con_el_sistema.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Children of this process that exist, zombies included.
int hijos_vivos() {
  int n = 0;
  const std::string yo = std::to_string(::getpid());
  for (const auto& entrada : fs::directory_iterator("/proc")) {
    const std::string stat = leer(entrada.path() / "stat");
    const auto cierre = stat.rfind(')');
    if (cierre == std::string::npos) continue;
    std::istringstream campos(stat.substr(cierre + 1));
    std::string estado, padre;
    campos >> estado >> padre;
    if (padre == yo) ++n;
  }
  return n;
}

struct Abridor : ::testing::Test {
  Abridor() {
    carpeta = fs::temp_directory_path() / ("zavel-abridor-" + std::to_string(::getpid()));
    fs::create_directories(carpeta);
    // The stand-in records its arguments once the test lets it go on.
    std::ofstream(carpeta / "xdg-open")
        << "#!/bin/sh\n"
           "i=0\n"
           "while [ ! -e \"$ABRIDOR_SIGUE\" ] && [ $i -lt 1000 ]; do\n"
           "  sleep 0.02; i=$((i+1))\n"
           "done\n"
           "printf '%s\\n' \"$#\" \"$@\" > \"$ABRIDOR_SALIDA.tmp\"\n"
           "mv \"$ABRIDOR_SALIDA.tmp\" \"$ABRIDOR_SALIDA\"\n";
    fs::permissions(carpeta / "xdg-open", fs::perms::owner_all);
    path_anterior = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (carpeta.string() + ":" + path_anterior).c_str(), 1);
    ::setenv("ABRIDOR_SIGUE", (carpeta / "sigue").c_str(), 1);
    ::setenv("ABRIDOR_SALIDA", (carpeta / "salida").c_str(), 1);
  }
  ~Abridor() override {
    ::setenv("PATH", path_anterior.c_str(), 1);
    fs::remove_all(carpeta);
  }
  std::string esperar_salida() {
    for (int i = 0; i < 500 && !fs::exists(carpeta / "salida"); ++i)
      std::this_thread::sleep_for(10ms);
    return leer(carpeta / "salida");
  }

  fs::path carpeta;
  std::string path_anterior;
};

TEST_F(Abridor, PasaUnSoloArgumentoSinEsperarNiDejarZombis) {
  const std::string que = "https://zavel.app/acceso#a b;'\"$(touch x)`id`&|*";
  ASSERT_TRUE(plataforma::abrir_con_el_sistema(que));
  // It came back while the opener is still held.
  EXPECT_FALSE(fs::exists(carpeta / "salida"));
  std::ofstream(carpeta / "sigue").put('1');
  EXPECT_EQ(esperar_salida(), "1\n" + que + "\n");
  int hijos = hijos_vivos();
  for (int i = 0; i < 500 && hijos > 0; ++i) {
    std::this_thread::sleep_for(10ms);
    hijos = hijos_vivos();
  }
  EXPECT_EQ(hijos, 0) << "the finished opener was reaped";
}

TEST_F(Abridor, UnaCarpetaConEspaciosLlegaEntera) {
  std::ofstream(carpeta / "sigue").put('1');
  ASSERT_TRUE(plataforma::abrir_con_el_sistema("/home/ana/Mis proyectos/análisis -v"));
  EXPECT_EQ(esperar_salida(), "1\n/home/ana/Mis proyectos/análisis -v\n");
}

TEST_F(Abridor, SinElProgramaDaLaDescripcionDelSistema) {
  ::setenv("PATH", (carpeta / "vacia").c_str(), 1);
  auto r = plataforma::abrir_con_el_sistema("https://zavel.app/acceso#x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

}  // namespace
