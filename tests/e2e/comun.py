"""What the end-to-end tests share: a private home for each test, the real program started for
WebDriver, and page calls through the framework's global object."""
import contextlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.webkitgtk.options import Options

ZAVEL = os.environ["ZAVEL"]
# The test program: the same start-up with the pages of www/ embedded (under /e2e/) and the
# updater aimed by its command line. Only tests that need either run it.
ZAVEL_PRUEBA = os.environ["ZAVEL_PRUEBA"]
DRIVER = "/usr/bin/WebKitWebDriver"
ORIGEN = "zavel://localhost"


class PruebaDeVentana(unittest.TestCase):
    """Each test gets its own HOME and XDG folders, so stored data starts empty."""

    def setUp(self):
        self.casa = tempfile.mkdtemp(prefix="zavel-e2e-")
        self._entorno = dict(os.environ)
        for var, sub in (("HOME", ""), ("XDG_DATA_HOME", ".local/share"),
                         ("XDG_CACHE_HOME", ".cache"), ("XDG_CONFIG_HOME", ".config")):
            ruta = os.path.join(self.casa, sub)
            os.makedirs(ruta, exist_ok=True)
            os.environ[var] = ruta

    def tearDown(self):
        os.environ.clear()
        os.environ.update(self._entorno)
        shutil.rmtree(self.casa, ignore_errors=True)

    def sesion(self, programa=None):
        return abrir_sesion(programa)

    @contextlib.contextmanager
    def sesion_abierta(self, programa=None):
        """A session that ends with the block."""
        d = abrir_sesion(programa)
        try:
            yield d
        finally:
            d.quit()


class PruebaConSesion(PruebaDeVentana):
    """Each test gets a session of the program, `self.d`, ended after it."""

    def setUp(self):
        super().setUp()
        self.d = self.sesion()

    def tearDown(self):
        self.d.quit()
        super().tearDown()


def abrir_sesion(programa=None, argumentos=()):
    """A WebDriver session on the window "main" of the real program (ZAVEL, looked up at the
    call, unless another program is named)."""
    o = Options()
    o.binary_location = programa or ZAVEL
    o.add_argument("--automatizacion")
    for a in argumentos:
        o.add_argument(a)
    o.set_capability("browserName", "Zavel")
    d = webdriver.WebKitGTK(options=o, executable_path=DRIVER)
    esperar(lambda: d.execute_script("return document.readyState") == "complete")
    return d


def ir_a(d, ruta):
    """Opens a document of the application's scheme and waits until it has loaded."""
    d.get(ORIGEN + ruta)
    esperar(lambda: d.execute_script("return document.readyState") == "complete")


def esperar(condicion, limite=20.0):
    """Waits for `condicion`. A script that a navigation cut short (a page that reloads while it
    waits, say) counts as not yet; the last such failure is raised if time runs out."""
    fin = time.monotonic() + limite
    ultimo = None
    while True:
        try:
            if condicion():
                return
        except WebDriverException as e:
            ultimo = e
        if time.monotonic() > fin:
            if ultimo is not None:
                raise ultimo
            raise AssertionError("timed out waiting")
        time.sleep(0.05)


def invocar(d, orden, args=None):
    """Calls through window.__MARCO__.invoke: ("ok", value) or ("error", reason)."""
    return tuple(d.execute_async_script(
        "const hecho = arguments[arguments.length - 1];"
        "window.__MARCO__.invoke(arguments[0], arguments[1])"
        ".then(v => hecho(['ok', v]), e => hecho(['error', e]));",
        orden, {} if args is None else args))


def ventana_x(titulo, limite=20):
    """The X window id of the top-level window with this exact title."""
    # Polled rather than `search --sync`: that gives up with status 1 when a window it is
    # looking at goes away mid-search, which happens while the program is starting.
    fin = time.monotonic() + limite
    while True:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{titulo}$"],
                           capture_output=True, text=True, timeout=limite)
        if r.returncode == 0 and r.stdout.split():
            return r.stdout.split()[0]
        if time.monotonic() > fin:
            raise AssertionError(f"no visible window titled {titulo!r}")
        time.sleep(0.1)


def geometria(ventana):
    r = subprocess.run(["xwininfo", "-id", ventana], capture_output=True, text=True, check=True)
    valores = {}
    for linea in r.stdout.splitlines():
        clave, _, valor = linea.strip().partition(":")
        valores[clave] = valor.strip()
    return int(valores["Width"]), int(valores["Height"])


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def soltar(d, rutas):
    """Drags these files for real from a small GTK source window onto the page and returns the
    payload of the page's drop event. Needs a screen of 2560x1600 (the source sits at 1500,100)."""
    origen = subprocess.Popen([os.environ["ORIGEN_DE_ARRASTRE"], *rutas])
    try:
        ventana_x("Zavel")
        ventana_x("origen-de-arrastre")
        d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "window.soltadas = [];"
            "window.__MARCO__.event.listen('marco://soltar', e => window.soltadas.push(e.payload))"
            ".then(() => hecho(true));")
        time.sleep(1.0)
        # Press on the source, move in small steps onto the page, release.
        xdotool("mousemove", "1600", "200")
        xdotool("mousedown", "1")
        for i in range(1, 21):
            xdotool("mousemove", str(1600 - i * 55), str(200 + i * 10))
            time.sleep(0.05)
        xdotool("mousemove", "500", "400")
        time.sleep(0.3)
        xdotool("mouseup", "1")
        esperar(lambda: d.execute_script("return window.soltadas.length") > 0, limite=10)
        return d.execute_script("return window.soltadas[0]")
    finally:
        origen.kill()
        origen.wait()
