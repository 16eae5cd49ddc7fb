"""The window keeps the application: other web addresses go to the system browser, and every
answer of the application's scheme carries the policy. On the real program under Xvfb."""
import http.server
import os
import stat
import threading
import time
import unittest

from comun import ORIGEN, ZAVEL_PRUEBA, PruebaDeVentana, esperar, invocar, ir_a


class Servidor(http.server.ThreadingHTTPServer):
    """A page on loopback that records every request it gets."""

    def __init__(self):
        self.pedidos = []
        servidor = self

        class Manejador(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                servidor.pedidos.append(self.path)
                cuerpo = b"<!doctype html><title>fuera</title><p id='fuera'>fuera</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(cuerpo)))
                self.end_headers()
                self.wfile.write(cuerpo)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Manejador)
        self.url = f"http://127.0.0.1:{self.server_address[1]}"


class Navegacion(PruebaDeVentana):
    def setUp(self):
        super().setUp()
        # xdg-open runs $BROWSER with the address when there is no desktop.
        self.abiertas = os.path.join(self.casa, "abiertas.txt")
        navegador = os.path.join(self.casa, "navegador")
        with open(navegador, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "$ABIERTAS"\n')
        os.chmod(navegador, stat.S_IRWXU)
        os.environ["BROWSER"] = navegador
        os.environ["ABIERTAS"] = self.abiertas
        self.servidor = Servidor()
        threading.Thread(target=self.servidor.serve_forever, daemon=True).start()
        self.d = self.sesion(ZAVEL_PRUEBA)

    def tearDown(self):
        self.d.quit()
        self.servidor.shutdown()
        self.servidor.server_close()
        super().tearDown()

    def abiertas_ya(self):
        if not os.path.exists(self.abiertas):
            return []
        with open(self.abiertas) as f:
            return f.read().splitlines()

    def sigue_la_aplicacion(self):
        self.assertEqual(self.d.current_url, ORIGEN + "/e2e/enlace.html")
        self.assertEqual(self.d.execute_script("return document.getElementById('contenido').textContent"),
                         "enlace")

    def test_lo_de_fuera_va_al_navegador_y_la_ventana_se_queda(self):
        d = self.d
        ir_a(d, "/e2e/enlace.html")
        url = self.servidor.url
        # A link the user clicks, a script navigation and a link to a new window.
        d.execute_script("document.getElementById('fuera').href = arguments[0]", url + "/enlace")
        d.find_element("id", "fuera").click()
        esperar(lambda: len(self.abiertas_ya()) == 1, limite=10)
        d.execute_script("location.href = arguments[0]", url + "/guion")
        esperar(lambda: len(self.abiertas_ya()) == 2, limite=10)
        d.execute_script("const a = document.getElementById('fuera'); a.href = arguments[0];"
                         "a.target = '_blank';", url + "/nueva")
        d.find_element("id", "fuera").click()
        esperar(lambda: len(self.abiertas_ya()) == 3, limite=10)
        # Other schemes are refused outright; a frame of another origin is the policy's to block.
        for destino in ("file:///etc/hostname", "about:blank", "data:text/html,<p>x</p>", "mailto:a@b.c"):
            d.execute_script("location.href = arguments[0]", destino)
        d.execute_script("const f = document.createElement('iframe'); f.src = arguments[0];"
                         "document.body.appendChild(f);", url + "/marco")
        time.sleep(1.5)
        self.assertEqual(self.abiertas_ya(), [url + "/enlace", url + "/guion", url + "/nueva"])
        self.sigue_la_aplicacion()
        self.assertEqual(invocar(d, "zv_info")[0], "ok")
        # What the user clicked was never fetched by the window; a script's navigation may be,
        # but its page was turned away before it could show.
        self.assertEqual([p for p in self.servidor.pedidos if p != "/guion"], [])

    def test_la_politica_en_cada_respuesta(self):
        respuestas = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "Promise.all(['/zavel.js', '/e2e/imagen.svg', '/no-existe', '/index.html'].map(r => fetch(r)"
            ".then(x => [x.status, x.headers.get('content-security-policy')])))"
            ".then(hecho, e => hecho(String(e)));")
        base = [d for d in respuestas[3][1].split("; ")]
        sin_hashes = "; ".join(" ".join(s for s in d.split(" ") if not s.startswith("'sha256-")) for d in base)
        self.assertEqual([r[0] for r in respuestas], [200, 200, 404, 200])
        for estado, politica in respuestas[:3]:
            self.assertEqual(politica, sin_hashes)
        self.assertIn("frame-ancestors 'none'", sin_hashes)

    def test_sin_objeto_global_fuera_de_los_documentos_html(self):
        d = self.d
        for ruta in ("/zavel.js", "/e2e/imagen.svg"):
            d.get(ORIGEN + ruta)
            esperar(lambda: d.execute_script("return document.readyState") == "complete")
            self.assertEqual(d.execute_script("return document.contentType"),
                             "text/javascript" if ruta.endswith(".js") else "image/svg+xml")
            self.assertEqual(d.execute_script("return [typeof window.__MARCO__, window.svgCorrio === true]"),
                             ["undefined", False])
        ir_a(d, "/e2e/enlace.html")
        self.assertEqual(invocar(d, "zv_info")[0], "ok")


if __name__ == "__main__":
    unittest.main(verbosity=2)
