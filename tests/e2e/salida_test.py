"""How the real program ends: 0 when the window is closed, 101 when the start-up fails."""
import os
import subprocess
import unittest

from comun import ZAVEL, PruebaDeVentana, ventana_x

CERRAR = os.environ["CERRAR_VENTANA"]
FALLO = os.environ["ZAVEL_PRUEBA_FALLO"]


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

    def test_fallos_del_arranque_salen_con_101(self):
        casos = (("construir", "error al arrancar Zavel: fallo de prueba al construir la aplicación\n"),
                 ("contexto", None))
        for paso, mensaje in casos:
            with self.subTest(paso=paso):
                r = subprocess.run([FALLO, paso], capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 101)
                if mensaje:
                    self.assertEqual(r.stderr, mensaje)
                else:
                    self.assertTrue(r.stderr.strip())
                    # The context failed before the application was built: no window.
                    ventanas = subprocess.run(["xdotool", "search", "--name", "^Zavel$"],
                                              capture_output=True, text=True)
                    self.assertEqual(ventanas.stdout.strip(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
