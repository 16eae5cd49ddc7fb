// The command's checks, the run folder and its files.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ayudas.hpp"
#include "comandos/correr_ejecucion.hpp"
#include "plataforma/proceso_actual.hpp"

using nlohmann::json;
using zavel::comandos::CONTADOR_DE_CORRIDAS;

namespace prueba_correr {
namespace {

using Comando = Corredor;

TEST_F(Comando, RechazaInterpretesDesconocidosCitandoElValor) {
  // An unchanged run counter shows that none of the rejected calls reached the point of taking a
  // run number.
  const auto antes = CONTADOR_DE_CORRIDAS.load();
  // Matching is exact and case-sensitive, and program names such as "py" or "Rscript" are not
  // accepted as interpreter values.
  for (std::string valor : {"Python", "R", "python3", "", " python", "py", "Rscript"}) {
    auto c = llamar({{"interprete", valor}, {"script", "print(1)"}, {"datosCsv", ""}});
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(), "«" + valor + "» no es un intérprete que Zavel sepa lanzar.");
  }
  // Argument type and presence errors come from the dispatcher and name both the key and the
  // command.
  auto c = llamar({{"interprete", "python"}, {"script", 5}, {"datosCsv", ""}});
  EXPECT_EQ(c.texto(),
            "invalid args `script` for command `zv_correr`: invalid type: integer `5`, expected a "
            "string");
  c = llamar({{"interprete", "python"}, {"script", "print(1)"}});
  EXPECT_EQ(c.texto(),
            "invalid args `datosCsv` for command `zv_correr`: command zv_correr missing required "
            "key datosCsv");
  EXPECT_EQ(CONTADOR_DE_CORRIDAS.load(), antes);
}

// A script and a table at their limits run; one byte more is refused before any folder.
TEST_F(Comando, LimitesDeScriptYTablaEnBytes) {
  // The script prints the sizes of the two files it finds in its folder; its tail is a comment, so
  // the padding does not affect the output.
  std::string script =
      "import os\nprint(os.path.getsize('analisis.py'), os.path.getsize('datos.csv'))\n# ";
  // Accented letters count as two bytes each.
  while (script.size() + 2 <= 1'048'576) script += "é";
  script.resize(1'048'576, '#');
  // 67,108,864 bytes is 64 MiB, the largest table accepted.
  const std::string tabla(67'108'864, 'x');

  auto r = correr("python", script, tabla);
  // Both sizes equal their limits, which shows that the files are written byte for byte.
  EXPECT_EQ(r["salida"], "1048576 67108864\n");
  EXPECT_EQ(r["codigo"], 0);

  const auto antes = CONTADOR_DE_CORRIDAS.load();
  // One byte over the script limit.
  auto c = llamar({{"interprete", "python"}, {"script", script + "#"}, {"datosCsv", ""}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "El script es demasiado largo para correrlo aquí.");
  c = llamar({{"interprete", "r"}, {"script", "cat(1)"}, {"datosCsv", tabla + "x"}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "La tabla es demasiado grande para escribirla en un temporal.");
  // The interpreter is checked first, then the script, then the table.
  c = llamar({{"interprete", "R"}, {"script", script + "#"}, {"datosCsv", tabla + "x"}});
  EXPECT_EQ(c.texto(), "«R» no es un intérprete que Zavel sepa lanzar.");
  // With a valid interpreter, the oversized script is reported rather than the oversized table.
  c = llamar({{"interprete", "r"}, {"script", script + "#"}, {"datosCsv", tabla + "x"}});
  EXPECT_EQ(c.texto(), "El script es demasiado largo para correrlo aquí.");
  EXPECT_EQ(CONTADOR_DE_CORRIDAS.load(), antes);
}

// The folder under TMPDIR, its name, its two files byte for byte, the one argument, the
// environment, standard input and the signal state the interpreter starts with.
TEST_F(Comando, ElInterpreteEmpiezaEnSuCarpetaConDosArchivos) {
  VariableTemporal marca("ZAVEL_PRUEBA_MARCA", "valor heredado");
  // An ignored signal would pass to the child as ignored; it must start at the default.
  auto antes = std::signal(SIGQUIT, SIG_IGN);
  const std::string script = R"(import os, signal, sys
print(os.path.dirname(os.getcwd()))
print(os.path.basename(os.getcwd()))
print(sorted(os.listdir('.')))
print(sys.argv)
print(repr(open('datos.csv', 'rb').read()))
print(repr(open('analisis.py', 'rb').read()[:12]))
print(os.environ.get('ZAVEL_PRUEBA_MARCA'))
print(os.path.realpath('/proc/self/fd/0'), repr(sys.stdin.read()))
print(signal.pthread_sigmask(signal.SIG_BLOCK, []), signal.getsignal(signal.SIGQUIT) == signal.SIG_DFL)
print(os.getpgrp() == os.getpid())
)";
  // The table has a byte-order mark, CRLF line ends and a UTF-8 "é", to show that nothing is
  // converted.
  const std::string tabla = "\xEF\xBB\xBFx;y\r\n1;\"é\"\r\n";
  // Read before the call, since the run folder takes this number.
  const auto numero = CONTADOR_DE_CORRIDAS.load();
  auto r = correr("python", script, tabla);
  std::istringstream lineas(r["salida"].get<std::string>());
  std::vector<std::string> l;
  for (std::string s; std::getline(lineas, s);) l.push_back(s);
  // One line per print in the script.
  ASSERT_EQ(l.size(), 10u) << r["salida"];
  EXPECT_EQ(l[0], temporal.ruta().string());
  // The run folder is named "zavel-correr-<pid>-<run number>".
  EXPECT_EQ(l[1], "zavel-correr-" + std::to_string(plataforma::id_del_proceso()) + "-" +
                      std::to_string(numero));
  EXPECT_EQ(l[2], "['analisis.py', 'datos.csv']");
  // sys.argv holds only the script file name.
  EXPECT_EQ(l[3], "['analisis.py']");
  EXPECT_EQ(l[4], R"(b'\xef\xbb\xbfx;y\r\n1;"\xc3\xa9"\r\n')");
  // The first 12 bytes of the script file.
  EXPECT_EQ(l[5], "b'import os, s'");
  EXPECT_EQ(l[6], "valor heredado");
  // Standard input is /dev/null and reads as empty.
  EXPECT_EQ(l[7], "/dev/null ''");
  // No signal is blocked, and SIGQUIT is back at its default.
  EXPECT_EQ(l[8], "set() True");
  // The interpreter leads its own process group.
  EXPECT_EQ(l[9], "True");
  EXPECT_EQ(r["programa"], json::array({"python", "py"}));
  EXPECT_EQ(r["interprete"], "python");
  std::signal(SIGQUIT, antes);

  // An empty table still produces a datos.csv of size 0.
  r = correr("python", "import os\nprint(os.path.getsize('datos.csv'))\n", "");
  EXPECT_EQ(r["salida"], "0\n");
}

TEST_F(Comando, LaRespuestaTieneSieteClavesEnOrdenDeBytes) {
  auto c = llamar({{"interprete", "python"}, {"script", "print('hola')"}, {"datosCsv", ""}});
  ASSERT_TRUE(c.ok) << c.texto();
  std::smatch m;
  // The keys appear sorted byte by byte: codigo, interprete, programa, recortada, salida,
  // segundos, vencioElTiempo.
  ASSERT_TRUE(std::regex_match(
      c.json, m,
      std::regex(R"(\{"codigo":0,"interprete":"python","programa":\["python","py"\],)"
                 R"("recortada":false,"salida":"hola\\n","segundos":([0-9.e-]+),)"
                 R"("vencioElTiempo":false\})")))
      << c.json;
  // The captured elapsed time in seconds.
  const double segundos = std::stod(m[1]);
  EXPECT_GT(segundos, 0.0);
  EXPECT_LT(segundos, 60.0);
}

TEST_F(Comando, UnNombreOcupadoGastaUnNumeroY64OcupadosFallan) {
  const auto pid = std::to_string(plataforma::id_del_proceso());
  auto nombre = [&](std::uint32_t n) { return "zavel-correr-" + pid + "-" + std::to_string(n); };

  auto n = CONTADOR_DE_CORRIDAS.load();
  // The name for run n is occupied by a file, so run n is spent and the interpreter runs in the
  // folder for n+1.
  std::ofstream(temporal.ruta() / nombre(n)) << "un archivo, no una carpeta";
  // This calls app.llamar directly, because the occupying file is left in place and the fixture's
  // empty-folder check would fail.
  auto c =
      app.llamar("zv_correr", json{{"interprete", "python"},
                                   {"script", "import os\nprint(os.path.basename(os.getcwd()))"},
                                   {"datosCsv", ""}});
  ASSERT_TRUE(c.ok) << c.texto();
  EXPECT_EQ(json::parse(c.json)["salida"], nombre(n + 1) + "\n");
  // The occupying file is left untouched.
  EXPECT_EQ(temporal.entradas(), std::vector<std::string>{nombre(n)});
  std::filesystem::remove(temporal.ruta() / nombre(n));

  n = CONTADOR_DE_CORRIDAS.load();
  // Occupies 64 consecutive names starting at the next number.
  for (std::uint32_t i = 0; i < 64; ++i)
    std::filesystem::create_directory(temporal.ruta() / nombre(n + i));
  c = app.llamar("zv_correr", json{{"interprete", "r"}, {"script", "cat(1)"}, {"datosCsv", ""}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.texto(), "no se pudo crear un directorio temporal");
  // Each of the 64 attempts spends a number before the call gives up with a fixed message.
  EXPECT_EQ(CONTADOR_DE_CORRIDAS.load(), n + 64);
  EXPECT_EQ(temporal.entradas().size(), 64u);
  for (std::uint32_t i = 0; i < 64; ++i) std::filesystem::remove(temporal.ruta() / nombre(n + i));
}

TEST_F(Comando, UnaCarpetaTemporalQueNoSePuedeUsarDaElErrorDelSistema) {
  {
    // A TMPDIR that does not exist gives ENOENT, os error 2.
    VariableTemporal otro("TMPDIR", (temporal.ruta() / "no-existe").string());
    auto c = llamar({{"interprete", "python"}, {"script", "print(1)"}, {"datosCsv", ""}});
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.texto(),
              "no se pudo crear el directorio temporal: No such file or directory (os error 2)");
  }
  {
    std::ofstream(temporal.ruta() / "archivo") << "x";
    VariableTemporal otro("TMPDIR", (temporal.ruta() / "archivo").string());
    // This calls app.llamar directly, since "archivo" sits in the checked folder until it is
    // removed below.
    auto c = app.llamar("zv_correr",
                        json{{"interprete", "python"}, {"script", "print(1)"}, {"datosCsv", ""}});
    EXPECT_EQ(c.texto(), "no se pudo crear el directorio temporal: Not a directory (os error 20)");
    std::filesystem::remove(temporal.ruta() / "archivo");
  }
}

TEST_F(Comando, DosCorridasALaVezUsanCarpetasDistintas) {
  const json args = {{"interprete", "python"},
                     {"script", "import os, time\nprint(os.getcwd())\ntime.sleep(0.3)\n"},
                     {"datosCsv", ""}};
  // enviar returns a future, so both calls are in flight at once.
  auto a = app.enviar("zv_correr", args);
  auto b = app.enviar("zv_correr", args);
  ASSERT_EQ(a.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(b.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  auto ca = a.get();
  auto cb = b.get();
  ASSERT_TRUE(ca.ok && cb.ok) << ca.texto() << cb.texto();
  const std::string da = json::parse(ca.json)["salida"];
  const std::string db = json::parse(cb.json)["salida"];
  // Different working folders, and afterwards both are gone.
  EXPECT_NE(da, db);
  EXPECT_EQ(temporal.entradas(), std::vector<std::string>{});
}

}  // namespace
}  // namespace prueba_correr

namespace prueba_correr {
namespace {

// Failures after the folder exists remove it too. A file-size limit makes the writes fail.
TEST_F(Comando, FallosDeEscrituraYDeEsperaQuitanLaCarpeta) {
  // Lowers this process's soft file-size limit to 1024 bytes, and restores the limit and the
  // SIGXFSZ handler when the scope ends.
  struct LimiteDeArchivo {
    rlimit antes{};
    void (*senal)(int) = nullptr;
    LimiteDeArchivo() {
      getrlimit(RLIMIT_FSIZE, &antes);
      senal = std::signal(SIGXFSZ, SIG_IGN);  // so the write fails instead of the process
      rlimit corto = antes;
      corto.rlim_cur = 1024;
      setrlimit(RLIMIT_FSIZE, &corto);
    }
    ~LimiteDeArchivo() {
      setrlimit(RLIMIT_FSIZE, &antes);
      std::signal(SIGXFSZ, senal);
    }
  };
  {
    LimiteDeArchivo limite;
    // A 2048-byte table exceeds the limit and fails with EFBIG, os error 27; the fixture's llamar
    // also checks that the run folder was removed.
    auto c = llamar(
        {{"interprete", "python"}, {"script", "print(1)"}, {"datosCsv", std::string(2048, 'x')}});
    EXPECT_EQ(c.texto(), "no se pudo escribir la tabla: File too large (os error 27)");
    // Here the table is small and the script is 2048 bytes, so the script write is the one that
    // fails.
    c = llamar({{"interprete", "r"}, {"script", std::string(2048, '#')}, {"datosCsv", "a\n"}});
    EXPECT_EQ(c.texto(), "no se pudo escribir el script: File too large (os error 27)");
  }
  {
    // The process that watches the interpreter dies: the interpreter's status is lost with
    // it, so asking fails. While it lives it holds none of the shell's files.
    CarpetaDePrueba otra;
    const auto marca = otra.ruta() / "marca";
    // With O_CLOEXEC this descriptor is closed on exec; the watcher's open descriptors are then
    // checked for it.
    const int fd_marca = open(marca.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd_marca, 0);
    auto f = app.enviar("zv_correr", json{{"interprete", "python"},
                                          {"script", "import time\ntime.sleep(3)\n"},
                                          {"datosCsv", ""}});
    // The supervisor, and then the interpreter below it, once it has replaced the copy.
    long vigia = -1;
    bool arrancado = false;
    // Polls up to 1000 times at 10 ms. It first looks among this process's children for
    // "zavel-vigia", then among the watcher's children for one with another name, which is the
    // interpreter after its exec.
    for (int i = 0; i < 1000 && !arrancado; ++i) {
      for (const auto& [pid, nombre] : hijos_de(vigia < 0 ? plataforma::id_del_proceso() : vigia)) {
        if (vigia < 0 && nombre == "zavel-vigia")
          vigia = pid;
        else if (vigia >= 0 && nombre != "zavel-vigia")
          arrancado = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(arrancado);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto fds = std::filesystem::path("/proc") / std::to_string(vigia) / "fd";
    // None of the watcher's open descriptors may point at the marker file.
    for (const auto& e : std::filesystem::directory_iterator(fds)) {
      std::error_code ec;
      EXPECT_NE(std::filesystem::read_symlink(e.path(), ec), marca);
    }
    close(fd_marca);
    // Killing the watcher makes the wait fail with ECHILD, os error 10, and the run folder must
    // still be removed.
    kill(static_cast<pid_t>(vigia), SIGKILL);
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(f.get().texto(), "no se pudo esperar al proceso: No child processes (os error 10)");
    EXPECT_EQ(temporal.entradas(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace prueba_correr
