"""Files dragged onto the window reach the shell's listener first, then the page's drop event."""
import os
import time
import unittest

from comun import ORIGEN as ORIGEN_PROPIO, PruebaDeVentana, soltar


class Arrastre(PruebaDeVentana):
    def test_soltar_archivos(self):
        rutas = []
        for nombre in ("b.csv", "a b.txt", "ñ.tsv"):
            ruta = os.path.join(self.casa, nombre)
            with open(ruta, "w") as f:
                f.write("x\n")
            rutas.append(ruta)
        d = self.sesion()
        try:
            soltada = soltar(d, rutas)
            self.assertEqual(soltada["paths"], rutas)
            self.assertEqual(set(soltada["position"]), {"x", "y"})
            # The drop did not take the window away from the application's page.
            time.sleep(0.5)
            self.assertEqual(d.current_url, ORIGEN_PROPIO + "/index.html")
        finally:
            d.quit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
