"""Files dragged onto the window reach the shell's listener first, then the page's drop event."""
import os
import subprocess
import time
import unittest

from comun import ORIGEN as ORIGEN_PROPIO, PruebaDeVentana, esperar, ventana_x

ORIGEN = os.environ["ORIGEN_DE_ARRASTRE"]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class Arrastre(PruebaDeVentana):
    def test_soltar_archivos(self):
        rutas = []
        for nombre in ("b.csv", "a b.txt", "ñ.tsv"):
            ruta = os.path.join(self.casa, nombre)
            with open(ruta, "w") as f:
                f.write("x\n")
            rutas.append(ruta)
        d = self.sesion()
        origen = subprocess.Popen([ORIGEN, *rutas])
        try:
            ventana_x("Zavel")
            ventana_x("origen-de-arrastre")
            d.execute_async_script(
                "const hecho = arguments[arguments.length - 1];"
                "window.soltadas = [];"
                "window.__MARCO__.event.listen('marco://soltar', e => window.soltadas.push(e.payload))"
                ".then(() => hecho(true));")
            time.sleep(1.0)
            # A real drag: press on the source, move in small steps onto the page, release.
            xdotool("mousemove", "1600", "200")
            xdotool("mousedown", "1")
            for i in range(1, 21):
                xdotool("mousemove", str(1600 - i * 55), str(200 + i * 10))
                time.sleep(0.05)
            xdotool("mousemove", "500", "400")
            time.sleep(0.3)
            xdotool("mouseup", "1")
            esperar(lambda: d.execute_script("return window.soltadas.length") > 0, limite=10)
            soltada = d.execute_script("return window.soltadas[0]")
            self.assertEqual(soltada["paths"], rutas)
            self.assertEqual(set(soltada["position"]), {"x", "y"})
            # The drop did not take the window away from the application's page.
            time.sleep(0.5)
            self.assertEqual(d.current_url, ORIGEN_PROPIO + "/index.html")
        finally:
            origen.kill()
            origen.wait()
            d.quit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
