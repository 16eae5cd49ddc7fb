"""Development builds load the window from the development server; other builds refuse the
option. On the real programs under Xvfb, against a page server on loopback."""
import functools
import http.server
import os
import socket
import subprocess
import threading
import unittest

from comun import ZAVEL, PruebaDeVentana, abrir_sesion, esperar, invocar

DESARROLLO = os.environ["ZAVEL_DESARROLLO"]
RECHAZO = ("Esta compilación de Zavel no es de desarrollo: la opción --servidor-de-desarrollo sólo la "
           "aceptan las compilaciones de desarrollo.\n")


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def servir(carpeta, puerto):
    class Silencioso(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    servidor = http.server.ThreadingHTTPServer(("127.0.0.1", puerto),
                                               functools.partial(Silencioso, directory=carpeta))
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    return servidor


class Desarrollo(PruebaDeVentana):
    def escribir(self, carpeta, nombre, texto):
        os.makedirs(os.path.join(self.casa, carpeta), exist_ok=True)
        with open(os.path.join(self.casa, carpeta, nombre), "w") as f:
            f.write(texto)
        return os.path.join(self.casa, carpeta)

    @unittest.skipIf(os.environ.get("ZAVEL_ES_DE_DESARROLLO") == "1", "this configuration's program is a development build")
    def test_el_programa_que_no_es_de_desarrollo_rechaza_la_opcion(self):
        for arg in ("--servidor-de-desarrollo", "--servidor-de-desarrollo=http://127.0.0.1:9/"):
            r = subprocess.run([ZAVEL, arg], capture_output=True, text=True, timeout=60)
            self.assertEqual((r.returncode, r.stderr), (101, RECHAZO))

    def test_solo_un_servidor_del_propio_equipo(self):
        r = subprocess.run([DESARROLLO, "--servidor-de-desarrollo=http://192.0.2.1:4180/"], capture_output=True,
                           text=True, timeout=60)
        self.assertEqual(r.returncode, 101)
        self.assertEqual(r.stderr, "error al arrancar Zavel: el servidor de desarrollo ha de ser una dirección http "
                                   "del propio equipo (localhost, 127.0.0.1 o [::1]): http://192.0.2.1:4180/\n")

    def test_la_ventana_carga_el_servidor_de_desarrollo(self):
        puerto = puerto_libre()
        otro = servir(self.escribir("otro", "otro.html", "<!doctype html><title>otro</title><p>otro</p>"),
                      0)
        carpeta = self.escribir("web", "index.html",
                                "<!doctype html><title>desarrollo</title><p id='p'>desarrollo</p>"
                                f"<iframe id='f' src='http://127.0.0.1:{otro.server_address[1]}/otro.html'></iframe>")
        d = abrir_sesion(DESARROLLO, [f"--servidor-de-desarrollo=http://127.0.0.1:{puerto}/"])
        servidor = None
        try:
            # Nothing listens yet: a local page says so, and the load is retried.
            esperar(lambda: "Esperando al servidor de desarrollo" in
                    d.execute_script("return document.body ? document.body.textContent : ''"))
            servidor = servir(carpeta, puerto)
            esperar(lambda: d.execute_script("return document.title") == "desarrollo", limite=20)
            esperar(lambda: d.execute_script("return document.readyState") == "complete")
            self.assertEqual(d.current_url, f"http://127.0.0.1:{puerto}/index.html")
            # Same page scripts, same key, the bridge open to this origin.
            estado, info = invocar(d, "zv_info")
            self.assertEqual(estado, "ok")
            self.assertEqual(info.get("so"), "linux")
            # A page of any other origin gets no bridge.
            d.switch_to.frame(d.find_element("id", "f"))
            esperar(lambda: d.execute_script("return document.title") == "otro")
            self.assertEqual(d.execute_script("return typeof window.__MARCO__"), "undefined")
        finally:
            d.quit()
            otro.shutdown()
            if servidor:
                servidor.shutdown()


if __name__ == "__main__":
    unittest.main(verbosity=2)
