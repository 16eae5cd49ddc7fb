"""How the real program ends: closing the window exits 0."""
import os
import subprocess
import unittest

from comun import ZAVEL, PruebaDeVentana, ventana_x

CERRAR = os.environ["CERRAR_VENTANA"]


class Salida(PruebaDeVentana):
    def test_cerrar_la_ventana_sale_con_0(self):
        p = subprocess.Popen([ZAVEL], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            ventana_x("Zavel")
            subprocess.run([CERRAR, "Zavel"], check=True, timeout=10)
            self.assertEqual(p.wait(timeout=20), 0)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()


if __name__ == "__main__":
    unittest.main(verbosity=2)
