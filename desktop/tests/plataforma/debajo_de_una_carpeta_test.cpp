// Names looked up beneath a folder: openat2 where the kernel has it, and the walk one component
// at a time that stands in for it elsewhere, over one table of links in and out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "plataforma/archivo.hpp"
#include "plataforma/descriptor.hpp"
#include "plataforma/error_del_sistema.hpp"

namespace {

namespace fs = std::filesystem;

struct Carpeta {
  Carpeta() {
    std::string plantilla = (fs::temp_directory_path() / "zv-debajo-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp");
    raiz = fs::canonical(plantilla).string();
    dentro = raiz + "/dentro";
    fs::create_directories(dentro + "/sub");
    std::ofstream(raiz + "/secreto.txt") << "fuera";
    std::ofstream(dentro + "/a.txt") << "a";
    std::ofstream(dentro + "/sub/b.txt") << "b";
    fs::create_symlink("a.txt", dentro + "/hermano.txt");
    fs::create_symlink("sub/b.txt", dentro + "/abajo.txt");
    fs::create_symlink("../a.txt", dentro + "/sub/arriba.txt");
    fs::create_symlink("sub", dentro + "/enlace_sub");
    fs::create_symlink("../secreto.txt", dentro + "/sale.txt");
    fs::create_symlink(raiz + "/secreto.txt", dentro + "/absoluto.txt");
    fs::create_symlink(dentro + "/a.txt", dentro + "/absoluto_dentro.txt");
    fs::create_symlink("sub/../../secreto.txt", dentro + "/rodeo.txt");
    fs::create_symlink("falta.txt", dentro + "/colgante.txt");
    fs::create_symlink("bucle2.txt", dentro + "/bucle1.txt");
    fs::create_symlink("bucle1.txt", dentro + "/bucle2.txt");
  }
  ~Carpeta() {
    std::error_code e;
    fs::remove_all(raiz, e);
  }
  std::string raiz, dentro;
};

// "dentro/…" relative to the folder for what opened, "fuera" for a way out, else the error.
using Apertura = std::function<std::string(const Carpeta&, const std::string& nombre)>;

std::string con_openat2(const Carpeta& c, const std::string& nombre) {
  auto carpeta = plataforma::CarpetaAbierta::abrir(c.dentro);
  if (!carpeta) return carpeta.error();
  auto r = carpeta->abrir_archivo(nombre);
  if (r.fuera) return "fuera";
  if (!r.resultado) return r.resultado.error();
  return fs::relative(r.resultado->ruta(), c.dentro).string();
}

std::string paso_a_paso(const Carpeta& c, const std::string& nombre) {
  const plataforma::Descriptor raiz(::open(c.dentro.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!raiz.abierto()) return "no se abrió la carpeta";
  const auto fd = plataforma::detalle::abrir_debajo_paso_a_paso(raiz.numero(), nombre);
  if (!fd.abierto()) return errno == EXDEV ? "fuera" : plataforma::descripcion_de_error(errno);
  std::error_code e;
  const auto ruta = fs::read_symlink("/proc/self/fd/" + std::to_string(fd.numero()), e);
  if (e) return "sin ruta";
  return fs::relative(ruta, c.dentro).string();
}

class Debajo : public ::testing::TestWithParam<Apertura> {};

TEST_P(Debajo, LosEnlacesSeSiguenSoloMientrasQuedanDentro) {
  Carpeta c;
  const std::string no_existe = "No such file or directory (os error 2)";
  const std::pair<std::string, std::string> casos[] = {
      {"a.txt", "a.txt"},
      {"sub/b.txt", "sub/b.txt"},
      {"hermano.txt", "a.txt"},
      {"abajo.txt", "sub/b.txt"},
      {"sub/arriba.txt", "a.txt"},
      {"enlace_sub/b.txt", "sub/b.txt"},
      {"sub/../a.txt", "a.txt"},
      {"sale.txt", "fuera"},
      {"absoluto.txt", "fuera"},
      // An absolute link counts as a way out even when it points back inside.
      {"absoluto_dentro.txt", "fuera"},
      {"rodeo.txt", "fuera"},
      {"../secreto.txt", "fuera"},
      {"/etc/passwd", "fuera"},
      {"colgante.txt", no_existe},
      {"falta.txt", no_existe},
      {"a.txt/x", "Not a directory (os error 20)"},
      {"bucle1.txt", "Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& [nombre, esperado] : casos) {
    EXPECT_EQ(GetParam()(c, nombre), esperado) << nombre;
  }
}

INSTANTIATE_TEST_SUITE_P(Aperturas, Debajo, ::testing::Values(con_openat2, paso_a_paso));

// A granted file is read from what was opened: swapping the name afterwards changes nothing.
TEST(ArchivoDeLectura, LeeLoQueAbrioAunqueElNombreCambie) {
  Carpeta c;
  auto archivo = plataforma::ArchivoDeLectura::abrir(c.dentro + "/a.txt");
  ASSERT_TRUE(archivo);
  EXPECT_EQ(archivo->ruta(), c.dentro + "/a.txt");
  fs::remove(c.dentro + "/a.txt");
  fs::create_symlink(c.raiz + "/secreto.txt", c.dentro + "/a.txt");
  auto todo = archivo->leer_todo(1024);
  ASSERT_TRUE(todo);
  EXPECT_EQ(*todo, "a");
}

}  // namespace
