"""zavel-leer on a terminal shows progress on stderr; through pipes it writes only the reply.
zavel_leer_test.py ZAVEL_LEER FILE"""
import json
import os
import pty
import subprocess
import sys
import unittest

LEER, DATOS = sys.argv[1], sys.argv[2]


def en_un_terminal(*args):
    """Runs the tool with stdout and stderr on one pseudo-terminal; its output and status."""
    maestro, esclavo = pty.openpty()
    p = subprocess.Popen([LEER, *args], stdin=subprocess.DEVNULL, stdout=esclavo, stderr=esclavo)
    os.close(esclavo)
    salida = b""
    while True:
        try:
            trozo = os.read(maestro, 65536)
        except OSError:  # EIO once the tool has closed its end
            break
        if not trozo:
            break
        salida += trozo
    os.close(maestro)
    return salida.decode().replace("\r\n", "\n"), p.wait(timeout=30)


class ZavelLeer(unittest.TestCase):
    def test_por_tuberias_solo_la_respuesta(self):
        r = subprocess.run([LEER, DATOS], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, "")
        self.assertTrue(r.stdout.startswith('{"huella":'), r.stdout)
        self.assertEqual(r.stdout.count("\n"), 1)

    def test_en_un_terminal_el_avance_y_despues_la_respuesta(self):
        salida, estado = en_un_terminal(DATOS)
        self.assertEqual(estado, 0)
        # Both phases reach their end, each with its speed; the line is cleared before the reply.
        for rotulo in ("Firmando el archivo", "Leyendo y perfilando"):
            self.assertRegex(salida, rf"\r{rotulo}: 100 %  [0-9]+\.[0-9] MB/s\x1b\[K")
        avance, borrado, respuesta = salida.rpartition("\r\x1b[K")
        self.assertTrue(avance and borrado)
        self.assertTrue(respuesta.endswith("\n"))
        json.loads(respuesta)
        self.assertIn('"separador":";"', respuesta)

    def test_un_error_en_un_terminal_deja_solo_la_frase(self):
        salida, estado = en_un_terminal(DATOS + ".no-existe.csv")
        self.assertEqual(estado, 1)
        self.assertNotIn("%", salida)
        self.assertEqual(salida.count("\n"), 1)

    def test_la_ayuda_dice_que_hace(self):
        r = subprocess.run([LEER, "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("uso: zavel-leer [--muestra N] ARCHIVO\n"))
        self.assertIn("salida estándar", r.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
