"""Native dialogs, project folders and alert, on the real program under Xvfb, driven with
xdotool as a user would."""
import os
import subprocess
import time
import unittest

import gi

from comun import PruebaDeVentana, esperar, invocar, ventana_x

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def escribir_en_el_dialogo(titulo, ruta):
    """Waits for the dialog, then types the path into its location bar and accepts it."""
    ventana = ventana_x(titulo)
    time.sleep(1)
    xdotool("windowfocus", "--sync", ventana)
    xdotool("key", "--clearmodifiers", "ctrl+l")
    time.sleep(0.3)
    xdotool("type", "--delay", "20", ruta)
    time.sleep(0.3)
    xdotool("key", "Return")


def tecla_en_el_dialogo(titulo, tecla):
    ventana = ventana_x(titulo)
    time.sleep(1)
    xdotool("windowfocus", "--sync", ventana)
    xdotool("key", tecla)


def opciones_del_desplegable(nombre):
    """The item names of the program's drop-down list currently showing `nombre`, read through
    the accessibility bus as assistive technology sees the dialog."""
    def buscar(nodo):
        if nodo.get_role_name() == "combo box" and nodo.get_name() == nombre:
            return nodo
        for i in range(nodo.get_child_count()):
            hallado = buscar(nodo.get_child_at_index(i))
            if hallado is not None:
                return hallado
        return None

    escritorio = Atspi.get_desktop(0)
    for i in range(escritorio.get_child_count()):
        app = escritorio.get_child_at_index(i)
        if app.get_name() != "zavel":
            continue
        lista = buscar(app)
        if lista is not None:
            menu = lista.get_child_at_index(0)
            return [menu.get_child_at_index(j).get_name() for j in range(menu.get_child_count())]
    return None


class Dialogos(PruebaDeVentana):
    def setUp(self):
        super().setUp()
        # With no starting folder, GTK's chooser opens on "Recent", where a typed folder is not
        # accepted; a user's chooser set to start in the current folder takes it. The keyfile
        # backend keeps the setting inside this test's private folders.
        os.environ["GSETTINGS_BACKEND"] = "keyfile"
        subprocess.run(["gsettings", "set", "org.gtk.Settings.FileChooser", "startup-mode", "cwd"],
                       check=True)
        self.d = self.sesion()
        self.datos = os.path.join(self.casa, "datos.csv")
        with open(self.datos, "w") as f:
            f.write("a,b\n1,2\n")

    def tearDown(self):
        self.d.quit()
        super().tearDown()

    def empezar(self, orden, args=None):
        """Starts a page call and returns at once; resultado() collects it."""
        self.d.execute_script(
            "window.__r = null;"
            "window.__MARCO__.invoke(arguments[0], arguments[1])"
            ".then(v => window.__r = ['ok', v], e => window.__r = ['error', e]);",
            orden, {} if args is None else args)

    def resultado(self):
        esperar(lambda: self.d.execute_script("return window.__r") is not None, 30)
        return tuple(self.d.execute_script("return window.__r"))

    def test_abrir_datos_escribiendo_la_ruta(self):
        self.empezar("zv_elegir_archivo")
        ventana_x("Abrir datos")
        primero = "Todos los datos que Zavel abre"
        esperar(lambda: opciones_del_desplegable(primero) is not None)
        self.assertEqual(opciones_del_desplegable(primero),
                         [primero, "Datos delimitados", "Columnar (Parquet, Arrow)",
                          "Estadística (Stata, SPSS, R, Excel)", "Ancho fijo"])
        escribir_en_el_dialogo("Abrir datos", self.datos)
        self.assertEqual(self.resultado(), ("ok", self.datos))
        # Granted at once: the page opens the replied path straight away.
        estado, abierto = invocar(self.d, "zv_abrir", {"ruta": self.datos})
        self.assertEqual(estado, "ok", abierto)
        self.assertEqual(abierto["huella"]["bytes"], 8)

    def test_escape_contesta_nulo(self):
        self.empezar("zv_elegir_archivo")
        tecla_en_el_dialogo("Abrir datos", "Escape")
        self.assertEqual(self.resultado(), ("ok", None))
        self.assertEqual(
            invocar(self.d, "zv_carpeta_abrir", {"carpeta": self.datos}),
            ("error", "Zavel sólo abre archivos que hayas elegido en el diálogo o soltado en la ventana."))

    def test_proyecto_escrito_se_lee_igual(self):
        carpeta = os.path.join(self.casa, "proyecto")
        os.makedirs(carpeta)
        self.empezar("zv_carpeta_elegir")
        escribir_en_el_dialogo("La carpeta del proyecto", carpeta)
        self.assertEqual(self.resultado(), ("ok", {"nombre": "proyecto", "ruta": carpeta}))

        archivos = [{"nombre": "plan.zavel", "contenido": "# plan\nñ y €\n"},
                    {"nombre": "datos.csv", "contenido": "a,b\r\n1,2\r\n"},
                    {"nombre": ".zavel-manifiesto.json", "contenido": "{\"v\":1}"}]
        estado, escrito = invocar(self.d, "zv_proyecto_escribir",
                                  {"carpeta": carpeta, "archivos": archivos})
        self.assertEqual(estado, "ok", escrito)
        self.assertEqual(escrito["escritos"],
                         [{"bytes": len(a["contenido"].encode()), "nombre": a["nombre"]}
                          for a in archivos])
        estado, leido = invocar(self.d, "zv_proyecto_leer",
                                {"carpeta": carpeta, "nombres": [a["nombre"] for a in archivos]})
        self.assertEqual(estado, "ok", leido)
        self.assertEqual(leido["carpeta"], carpeta)
        self.assertEqual([e["contenido"] for e in leido["archivos"]],
                         [a["contenido"] for a in archivos])

    def test_alert_muestra_una_caja_nativa(self):
        self.assertEqual(len(self.ventanas("Zavel")), 1)
        self.d.execute_script("window.__r = null; window.alert('Hola desde la página');"
                              "window.__r = ['ok', 'sigue'];")
        # The page goes on at once; the box, titled as its window, stays until it is closed.
        self.assertEqual(self.resultado(), ("ok", "sigue"))
        esperar(lambda: len(self.ventanas("Zavel")) == 2)
        caja = [v for v in self.ventanas("Zavel") if "_NET_WM_WINDOW_TYPE_DIALOG" in subprocess.run(
            ["xprop", "-id", v, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout]
        self.assertEqual(len(caja), 1)
        xdotool("windowfocus", "--sync", caja[0])
        xdotool("key", "Return")
        esperar(lambda: len(self.ventanas("Zavel")) == 1)

    @staticmethod
    def ventanas(titulo):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{titulo}$"],
                           capture_output=True, text=True)
        return r.stdout.split()


if __name__ == "__main__":
    unittest.main(verbosity=2)
