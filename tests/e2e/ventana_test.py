"""The window and the served page, on the real program under Xvfb."""
import re
import subprocess
import time
import unittest

from comun import ORIGEN, ZAVEL_PRUEBA, PruebaDeVentana, esperar, geometria, invocar, ir_a, ventana_x


class Ventana(PruebaDeVentana):
    def test_tamano_titulo_y_minimo(self):
        d = self.sesion()
        try:
            x = ventana_x("Zavel")
            self.assertEqual(geometria(x), (1360, 900))
            self.assertEqual(invocar(d, "plugin:window|title"), ("ok", "Zavel"))
            # What the window manager is told: a minimum, no maximum.
            pistas = subprocess.run(["xprop", "-id", x, "WM_NORMAL_HINTS"], capture_output=True,
                                    text=True, check=True).stdout
            self.assertIn("program specified minimum size: 960 by 640", pistas)
            self.assertNotIn("maximum size", pistas)
            # A resize below the minimum stops at the minimum.
            d.set_window_size(500, 400)
            esperar(lambda: geometria(x) != (1360, 900))
            self.assertEqual(geometria(x), (960, 640))
            d.set_window_size(2000, 1400)
            esperar(lambda: geometria(x) == (2000, 1400))
        finally:
            d.quit()

    def test_documento_de_inicio_con_la_politica(self):
        d = self.sesion()
        try:
            self.assertEqual(d.current_url, ORIGEN + "/index.html")
            cabecera, meta = d.execute_async_script(
                "const hecho = arguments[arguments.length - 1];"
                "fetch('/index.html').then(r => hecho([r.headers.get('content-security-policy'),"
                " document.querySelector('meta[http-equiv=Content-Security-Policy]').content]))"
                ".catch(e => hecho([String(e), '']));")
            directivas = cabecera.split("; ")
            self.assertEqual(len(directivas), 15)
            script_src = directivas[1].split(" ")
            self.assertEqual(script_src[0], "script-src")
            hashes = [s for s in script_src if s.startswith("'sha256-")]
            self.assertTrue(hashes)
            for h in hashes:
                self.assertRegex(h, r"^'sha256-[A-Za-z0-9+/]{43}='$")
            # Without the hashes the header is the meta policy plus frame-ancestors.
            sin_hashes = [" ".join(s for s in d_.split(" ") if not s.startswith("'sha256-"))
                          for d_ in directivas]
            esperada = meta.split("; ")
            esperada.insert(13, "frame-ancestors 'none'")
            self.assertEqual(sin_hashes, esperada)
        finally:
            d.quit()

    def test_script_en_linea_y_atributo_no_corren(self):
        with self.sesion_abierta(ZAVEL_PRUEBA) as d:
            ir_a(d, "/e2e/politica.html")
            estado = d.execute_script("return [window.archivo === true, window.enLinea === true,"
                                      " window.atributo === true]")
            self.assertEqual(estado, [True, False, False])

    def test_documento_propio_en_un_marco_no_se_muestra(self):
        with self.sesion_abierta(ZAVEL_PRUEBA) as d:
            ir_a(d, "/e2e/marco.html")
            time.sleep(0.5)
            marco = d.execute_script(
                "const f = document.getElementById('f');"
                "const doc = f.contentDocument;"
                "return [document.getElementById('contenido') !== null, f.contentWindow.location.href,"
                " doc && doc.getElementById('contenido') !== null];")
            self.assertEqual(marco, [True, "about:blank", False])

    def test_almacenamiento_local_persiste_tras_reiniciar(self):
        valor = "v-" + str(time.time_ns())
        d = self.sesion()
        try:
            d.execute_script("localStorage.setItem('prueba', arguments[0])", valor)
            time.sleep(1.5)  # the engine writes local storage shortly after the change
        finally:
            d.quit()
        d = self.sesion()
        try:
            self.assertEqual(d.execute_script("return localStorage.getItem('prueba')"), valor)
        finally:
            d.quit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
