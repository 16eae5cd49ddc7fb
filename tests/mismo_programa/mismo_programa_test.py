"""The program the tests run is the program shipped: the release preset, configured with this
build's compiler, flags and settings, builds `zavel` with exactly the commands this build uses,
though it builds no tests, benchmarks or fuzz harnesses.

    mismo_programa_test.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

FUENTE, CONSTRUCCION = (os.path.realpath(a) for a in sys.argv[1:3])
OBJETIVO = "desktop/zavel"
# What this build chose beyond what the release preset fixes: the compiler and its flags, the
# build type, warnings as errors, and every deployment setting.
DEL_ENTORNO = re.compile(r"^(CMAKE_(C|CXX)_COMPILER(_LAUNCHER)?|CMAKE_(C|CXX|EXE_LINKER)_FLAGS"
                         r"|CMAKE_BUILD_TYPE|ZAVEL_AVISOS_COMO_ERRORES|ZAVEL_DESARROLLO"
                         r"|ZAVEL_(SITIO|ORIGEN\w*|CLAVE\w*|SERVIDOR\w*|WEB))$")


def cache(carpeta):
    valores = {}
    with open(os.path.join(carpeta, "CMakeCache.txt")) as f:
        for linea in f:
            m = re.match(r"^([A-Za-z0-9_]+):([A-Z]+)=(.*)$", linea.rstrip("\n"))
            if m:
                valores[m.group(1)] = (m.group(2), m.group(3))
    return valores


def ordenes(carpeta):
    """The commands that build the program from nothing, with the build folder's path hidden."""
    r = subprocess.run(["ninja", "-C", carpeta, "-t", "commands", OBJETIVO],
                       capture_output=True, text=True, check=True)
    return r.stdout.replace(carpeta, "@CONSTRUCCION@").splitlines()


class MismoPrograma(unittest.TestCase):
    def test_la_compilacion_de_lanzamiento_hace_el_mismo_programa(self):
        propia = cache(CONSTRUCCION)
        self.assertEqual(propia["CMAKE_GENERATOR"][1], "Ninja")
        otra = tempfile.mkdtemp(prefix="zavel-lanzamiento-")
        self.addCleanup(shutil.rmtree, otra, ignore_errors=True)
        ajustes = [f"-D{k}:{t}={v}" for k, (t, v) in sorted(propia.items()) if DEL_ENTORNO.match(k)]
        subprocess.run(["cmake", "--preset", "release", "-B", otra, *ajustes], cwd=FUENTE,
                       capture_output=True, text=True, check=True)
        lanzamiento = cache(otra)
        # It is the release preset's configuration: nothing for tests is built there.
        for opcion in ("ZAVEL_PRUEBAS", "ZAVEL_MEDICIONES", "ZAVEL_ARNESES_DE_FUZZ"):
            self.assertEqual(lanzamiento[opcion][1], "OFF", opcion)
        self.assertEqual(propia["ZAVEL_PRUEBAS"][1], "ON")
        esperadas = ordenes(otra)
        vistas = ordenes(CONSTRUCCION)
        self.assertTrue(any(" -c " in o and "principal.cpp" in o for o in vistas))
        self.assertEqual(vistas, esperadas)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
