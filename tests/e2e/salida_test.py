"""How the real program ends: 0 when the window is closed, 101 when the start-up fails."""
import os
import signal
import socket
import subprocess
import time
import unittest

from selenium.common.exceptions import WebDriverException

import procesos
from procesos import hijos, vivo
from comun import (ZAVEL, ZAVEL_PRUEBA, PruebaDeVentana, abrir_sesion, esperar, invocar, soltar,
                   ventana_x)

CERRAR = os.environ["CERRAR_VENTANA"]
FALLO = os.environ["ZAVEL_PRUEBA_FALLO"]


class Salida(PruebaDeVentana):
    def envoltura(self, programa):
        """A script that runs `programa` and writes its exit code to the file it returns too."""
        estado = os.path.join(self.casa, "estado")
        envoltura = os.path.join(self.casa, "zavel.sh")
        with open(envoltura, "w") as f:
            f.write(f'#!/bin/sh\n"{programa}" "$@"\necho $? > "{estado}"\n')
        os.chmod(envoltura, 0o755)
        return envoltura, estado

    def interprete_dormido(self):
        """An interpreter, first on the PATH, that writes its process id to the file returned
        and then sleeps."""
        carpeta = os.path.join(self.casa, "bin")
        os.makedirs(carpeta)
        corriendo = os.path.join(self.casa, "corriendo")
        with open(os.path.join(carpeta, "python"), "w") as f:
            f.write(f"#!/bin/sh\necho $$ > '{corriendo}'\nexec sleep 120\n")
        os.chmod(os.path.join(carpeta, "python"), 0o755)
        os.environ["PATH"] = carpeta + os.pathsep + os.environ["PATH"]
        return corriendo

    @staticmethod
    def empezar(d, orden, args):
        d.execute_script("window.__MARCO__.invoke(arguments[0], arguments[1]).catch(() => {});",
                         orden, args)

    def correr_dormido(self, d, corriendo):
        """Starts a run of the sleeping interpreter; gives its process id once it runs."""
        self.empezar(d, "zv_correr", {"interprete": "python", "script": "pass",
                                      "datosCsv": "a\n1\n"})
        esperar(lambda: os.path.exists(corriendo) and open(corriendo).read().strip())
        with open(corriendo) as f:
            return int(f.read())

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

    def test_terminar_con_llamadas_en_curso(self):
        """The window closed while an interpreter run is pending, and the page's exit request
        while a picker is open too: the program ends at once, with 0 and with the code asked
        for; the run's interpreter does not outlive it."""
        envoltura, estado = self.envoltura(ZAVEL)
        corriendo = self.interprete_dormido()
        empezar = self.empezar

        for final, esperado in (("cerrar", 0), ("salir", 3)):
            with self.subTest(final=final):
                for ruta in (estado, corriendo):
                    if os.path.exists(ruta):
                        os.remove(ruta)
                d = abrir_sesion(envoltura)
                try:
                    interprete = self.correr_dormido(d, corriendo)
                    inicio = time.monotonic()
                    if final == "cerrar":
                        subprocess.run([CERRAR, "Zavel"], check=True, timeout=10)
                    else:
                        # A modal picker keeps the window from closing; the page can still exit.
                        empezar(d, "zv_elegir_archivo", {})
                        ventana_x("Abrir datos")
                        try:
                            d.execute_script("window.__MARCO__.process.exit(3); return null;")
                        except WebDriverException:
                            pass  # the program may end before the driver hears back
                    esperar(lambda: os.path.exists(estado) and open(estado).read().strip(), 30)
                    self.assertEqual(int(open(estado).read()), esperado)
                    self.assertLess(time.monotonic() - inicio, 15)
                    with self.assertRaises(ProcessLookupError):
                        os.kill(interprete, 0)
                finally:
                    try:
                        d.quit()
                    except Exception:
                        pass

    def test_cerrar_la_ventana_mientras_se_abre_una_tabla(self):
        """The window closed while a large table is being opened, at several moments: before,
        while and after its sample's columns go to the page. The program ends with 0."""
        envoltura, estado = self.envoltura(ZAVEL_PRUEBA)
        tabla = os.path.join(self.casa, "tabla.csv")
        with open(tabla, "w") as f:
            f.write("id,grupo,valor,nota\n")
            for i in range(600_000):
                f.write(f"{i},g{i % 7},{i * 0.37:.2f},texto {i % 1000} de la fila\n")
        for demora in (0.1, 0.3, 0.5, 0.7, 1.0):
            with self.subTest(demora=demora):
                if os.path.exists(estado):
                    os.remove(estado)
                d = abrir_sesion(envoltura)
                try:
                    ruta = soltar(d, [tabla])["paths"][0]
                    d.execute_script(
                        "window.__MARCO__.invoke('zv_abrir', {ruta: arguments[0]}).catch(() => {});",
                        ruta)
                    time.sleep(demora)
                    subprocess.run([CERRAR, "Zavel"], check=True, timeout=10)
                    esperar(lambda: os.path.exists(estado) and open(estado).read().strip(), 30)
                    with open(estado) as f:
                        self.assertEqual(int(f.read()), 0)
                finally:
                    try:
                        d.quit()
                    except Exception:
                        pass

    def test_el_programa_matado_no_deja_el_interprete(self):
        """The program killed outright while a run is pending: its interpreter goes with it."""
        corriendo = self.interprete_dormido()
        d = abrir_sesion()
        try:
            programa = programa_de(d)
            interprete = self.correr_dormido(d, corriendo)
            os.kill(programa, signal.SIGKILL)
            esperar(lambda: not vivo(interprete), 10)
        finally:
            try:
                d.quit()
            except Exception:
                pass

    def test_reiniciar_no_deja_descriptores_ni_procesos_muertos(self):
        """The page's restart runs the program afresh in the same process, with an interpreter
        run, a sign-in wait and a listener in the table: the run's interpreter and both
        listeners are gone, the new run inherits no descriptor of the old one, and no process of
        the old run stays behind unreaped."""
        corriendo = self.interprete_dormido()
        d = abrir_sesion()
        programa = programa_de(d)
        try:
            interprete = self.correr_dormido(d, corriendo)
            esperando = invocar(d, "zv_acceso_escuchar")[1]["puerto"]
            self.empezar(d, "zv_acceso_esperar", {"puerto": esperando})
            # Once a request is answered, the wait owns its listener.
            with socket.create_connection(("127.0.0.1", esperando), timeout=10) as c:
                c.sendall(b"GET /favicon.ico HTTP/1.1\r\n\r\n")
                self.assertTrue(c.recv(64).startswith(b"HTTP/1.1 404"))
            en_la_tabla = invocar(d, "zv_acceso_escuchar")[1]["puerto"]
            antes = set(hijos(programa))
            try:
                d.execute_script("window.__MARCO__.process.relaunch(); return null;")
            except WebDriverException:
                pass  # the old run may go before the driver hears back
            # The new run is up once it has started its own web process.
            esperar(lambda: any(nombre.startswith("WebKitWebProces") and p not in antes
                                for p, (nombre, _) in hijos(programa).items()), 30)
            ventana_x("Zavel")
            time.sleep(1)
            self.assertFalse(vivo(interprete))
            for puerto in (esperando, en_la_tabla):
                with self.assertRaises(ConnectionRefusedError):
                    socket.create_connection(("127.0.0.1", puerto), timeout=10).close()
            descriptores = []
            for fd in os.listdir(f"/proc/{programa}/fd"):
                try:
                    descriptores.append(os.readlink(f"/proc/{programa}/fd/{fd}"))
                except OSError:
                    continue
            self.assertEqual([r for r in descriptores if r.endswith("/cmdline")], [])
            self.assertEqual({p: nombre for p, (nombre, estado) in hijos(programa).items()
                              if estado == "Z"}, {})
        finally:
            # The driver lost the program with the restart: the window is closed here.
            subprocess.run([CERRAR, "Zavel"], timeout=10)
            try:
                esperar(lambda: programa not in hijos(d.service.process.pid), 20)
            except AssertionError:
                os.kill(programa, 9)
            try:
                d.quit()
            except Exception:
                pass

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


def programa_de(d):
    """The process id of the program the driver started."""
    return next(p for p, padre in procesos.padres().items() if padre == d.service.process.pid)


if __name__ == "__main__":
    unittest.main(verbosity=2)
