"""The process and updater operations from the page of the real program."""
import json
import os
import stat
import subprocess
import sys
import time
import unittest

import comun
from selenium.common.exceptions import WebDriverException
from comun import PruebaDeVentana, abrir_sesion, esperar, invocar

SERVIDOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop",
                        "marco", "actualizador", "tests", "servidor_https.py")


def openssl(carpeta, *args):
    subprocess.run(["openssl", *args], cwd=carpeta, check=True, capture_output=True)


class ServidorHttps:
    """A local HTTPS server with a CA made for this run."""

    def __init__(self, carpeta):
        self.www = os.path.join(carpeta, "www")
        os.makedirs(os.path.join(self.www, "escritorio"))
        openssl(carpeta, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key",
                "-out", "ca.pem", "-days", "2", "-subj", "/CN=ZavelPruebaCA")
        openssl(carpeta, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key",
                "-out", "srv.csr", "-subj", "/CN=localhost")
        with open(os.path.join(carpeta, "ext.cnf"), "w") as f:
            f.write("subjectAltName=DNS:localhost\n")
        openssl(carpeta, "x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", "srv.pem", "-days", "2", "-extfile", "ext.cnf")
        self.ca = os.path.join(carpeta, "ca.pem")
        self.proceso = subprocess.Popen(
            [sys.executable, SERVIDOR, os.path.join(carpeta, "srv.pem"),
             os.path.join(carpeta, "srv.key"), self.www], stdout=subprocess.PIPE, text=True)
        self.puerto = int(self.proceso.stdout.readline())

    def publicar(self, version):
        manifiesto = {"version": version, "notas": "Mejoras", "fecha": "2026-12-01T10:00:00Z",
                      "plataformas": {"linux-x86_64": {"url": "https://localhost/x", "firma": "x"}}}
        with open(os.path.join(self.www, "escritorio", "latest.json"), "w") as f:
            json.dump(manifiesto, f)

    def url(self):
        return f"https://localhost:{self.puerto}/escritorio/latest.json"

    def cerrar(self):
        self.proceso.terminate()
        self.proceso.wait()


DEL_SISTEMA = ("El programa está instalado en una carpeta del sistema (/usr/lib/zavel-prueba); "
               "sus actualizaciones llegan por el gestor de paquetes.")


class Actualizacion(PruebaDeVentana):
    def test_check_responde_desde_el_servidor(self):
        servidor = ServidorHttps(self.casa)
        self.addCleanup(servidor.cerrar)
        # As if the package manager had installed the program: the check still answers, and
        # installing is refused at once.
        d = abrir_sesion(comun.ZAVEL_PRUEBA, [f"--actualizacion={servidor.url()}",
                                             f"--ca={servidor.ca}",
                                             "--programa=/usr/lib/zavel-prueba/zavel"])
        try:
            servidor.publicar("1.0.19")
            estado, oferta = invocar(d, "plugin:updater|check")
            self.assertEqual(estado, "ok", oferta)
            self.assertEqual(oferta, {"fecha": "2026-12-01T10:00:00Z", "notas": "Mejoras",
                                      "version": "1.0.19", "versionActual": "1.0.18"})
            self.assertEqual(d.execute_async_script(
                "window.__MARCO__.updater.downloadAndInstall(() => {})"
                ".then(() => arguments[0]('ok'), e => arguments[0](String(e.message || e)))"),
                DEL_SISTEMA)
            servidor.publicar("1.0.18")
            self.assertEqual(invocar(d, "plugin:updater|check"), ("ok", None))
            # Through the page's own member too.
            self.assertIsNone(d.execute_async_script(
                "window.__MARCO__.updater.check().then(arguments[0], e => arguments[0]('error'))"))
        finally:
            d.quit()

    def test_exit_termina_con_el_codigo_de_la_pagina(self):
        # The driver starts the program; a wrapper keeps its exit status.
        estado = os.path.join(self.casa, "estado")
        envoltorio = os.path.join(self.casa, "zavel-envuelto")
        with open(envoltorio, "w") as f:
            f.write(f'#!/bin/sh\n"{comun.ZAVEL}" "$@"\necho $? > "{estado}"\n')
        os.chmod(envoltorio, stat.S_IRWXU)
        real = comun.ZAVEL
        comun.ZAVEL = envoltorio
        try:
            d = abrir_sesion()
        finally:
            comun.ZAVEL = real
        try:
            try:
                d.execute_script("window.__MARCO__.process.exit(7); return null;")
            except WebDriverException:
                pass  # the program may end before the driver hears back
            esperar(lambda: os.path.exists(estado) and open(estado).read().strip() != "")
            with open(estado) as f:
                self.assertEqual(f.read().strip(), "7")
        finally:
            try:
                d.quit()
            except Exception:
                pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
