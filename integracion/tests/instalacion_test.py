"""What installing the shell puts on a machine: `cmake --install` into a temporary prefix, and
the Debian package that CPack makes from the same rules."""
import configparser
import glob
import os
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD = os.environ["ZAVEL_BUILD"]
VERSION = os.environ["ZAVEL_VERSION"]
ICONOS = os.environ["ZAVEL_ICONOS"]
ID = "com.zavel.escritorio"
HICOLOR = "share/icons/hicolor"


def lado_png(ruta):
    with open(ruta, "rb") as f:
        cabecera = f.read(24)
    assert cabecera[:8] == b"\x89PNG\r\n\x1a\n", ruta
    ancho, alto = struct.unpack(">II", cabecera[16:24])
    assert ancho == alto, ruta
    return ancho


def leer(icono):
    with open(os.path.join(ICONOS, icono), "rb") as f:
        return f.read()


def sin_pantalla():
    entorno = dict(os.environ)
    for v in ("DISPLAY", "WAYLAND_DISPLAY"):
        entorno.pop(v, None)
    return entorno


class Instalacion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefijo = cls.tmp.name
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefijo],
                       check=True, capture_output=True, timeout=300)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def ruta(self, relativa):
        return os.path.join(self.prefijo, relativa)

    def test_cada_archivo_en_su_sitio(self):
        self.assertTrue(os.access(self.ruta("bin/zavel"), os.X_OK))
        # The web process extension, alone in its folder (the engine loads all that is there).
        carpetas = glob.glob(self.ruta("lib*/**/zavel/extension"), recursive=True)
        self.assertEqual(len(carpetas), 1, carpetas)
        self.assertEqual(os.listdir(carpetas[0]), ["libmarco-respuestas.so"])
        for relativa in (f"share/applications/{ID}.desktop", f"share/metainfo/{ID}.metainfo.xml",
                         f"{HICOLOR}/scalable/apps/{ID}.svg"):
            self.assertTrue(os.path.isfile(self.ruta(relativa)), relativa)
        for carpeta, lado in (("32x32", 32), ("128x128", 128), ("128x128@2", 256)):
            with self.subTest(carpeta=carpeta):
                self.assertEqual(lado_png(self.ruta(f"{HICOLOR}/{carpeta}/apps/{ID}.png")), lado)

    def test_la_entrada_de_escritorio_es_valida_y_nombra_lo_instalado(self):
        entrada = self.ruta(f"share/applications/{ID}.desktop")
        r = subprocess.run(["desktop-file-validate", entrada], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("error", r.stdout + r.stderr)
        self.assertNotIn("warning", r.stdout + r.stderr)
        c = configparser.ConfigParser(interpolation=None)
        c.optionxform = str
        c.read(entrada, encoding="utf-8")
        e = c["Desktop Entry"]
        self.assertTrue(os.access(self.ruta("bin/" + e["Exec"].split()[0]), os.X_OK))
        self.assertTrue(os.path.isfile(self.ruta(f"{HICOLOR}/128x128/apps/{e['Icon']}.png")))
        tipos = set(filter(None, e["MimeType"].split(";")))
        self.assertEqual(tipos, {"text/csv", "text/tab-separated-values", "text/plain"})

    def test_los_metadatos_son_validos_y_nombran_la_entrada(self):
        metainfo = self.ruta(f"share/metainfo/{ID}.metainfo.xml")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        raiz = ET.parse(metainfo).getroot()
        self.assertEqual(raiz.findtext("id"), ID)
        lanzable = raiz.findtext("launchable")
        self.assertTrue(os.path.isfile(self.ruta(f"share/applications/{lanzable}")), lanzable)

    def test_el_programa_instalado_dice_su_version_sin_pantalla(self):
        r = subprocess.run([self.ruta("bin/zavel"), "--version"], capture_output=True,
                           text=True, env=sin_pantalla(), timeout=30)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, f"Zavel {VERSION}\n", ""))


class IconosDeEmpaquetado(unittest.TestCase):
    """The five files the configuration names, made at build time from the one drawing."""

    def test_ico_e_icns_guardan_los_tres_tamanos(self):
        pngs = {n: leer(n) for n in ("32x32.png", "128x128.png", "128x128@2x.png")}
        self.assertEqual([lado_png(os.path.join(ICONOS, n)) for n in pngs], [32, 128, 256])

        ico = leer("icon.ico")
        reservado, tipo, n = struct.unpack("<HHH", ico[:6])
        self.assertEqual((reservado, tipo, n), (0, 1, 3))
        # 256 pixels is written as 0 in an entry.
        for i, (png, lado) in enumerate(zip(pngs.values(), (32, 128, 0))):
            ancho, alto, _, _, planos, bits, largo, desde = struct.unpack(
                "<BBBBHHII", ico[6 + 16 * i:22 + 16 * i])
            self.assertEqual(ico[desde:desde + largo], png)
            self.assertEqual((ancho, alto, planos, bits), (lado, lado, 1, 32))

        icns = leer("icon.icns")
        self.assertEqual(icns[:4], b"icns")
        self.assertEqual(struct.unpack(">I", icns[4:8])[0], len(icns))
        elementos, i = {}, 8
        while i < len(icns):
            tipo, largo = icns[i:i + 4].decode(), struct.unpack(">I", icns[i + 4:i + 8])[0]
            elementos[tipo] = icns[i + 8:i + largo]
            i += largo
        self.assertEqual(i, len(icns))
        self.assertEqual(elementos, {"icp5": pngs["32x32.png"], "ic07": pngs["128x128.png"],
                                     "ic08": pngs["128x128@2x.png"],
                                     "ic13": pngs["128x128@2x.png"]})


class Paquete(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                        "-G", "DEB", "-B", cls.tmp.name],
                       check=True, capture_output=True, timeout=300)
        debs = [n for n in os.listdir(cls.tmp.name) if n.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.tmp.name, debs[0])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def campo(self, nombre):
        return subprocess.run(["dpkg-deb", "-f", self.deb, nombre], check=True,
                              capture_output=True, text=True).stdout.strip()

    def test_el_control_lista_sus_dependencias(self):
        self.assertEqual(self.campo("Package"), "zavel-escritorio")
        self.assertEqual(self.campo("Version"), VERSION)
        dependencias = {d.strip().split(" ")[0] for d in self.campo("Depends").split(",")}
        # Worked out from the libraries the program links, plus the opener it runs.
        for paquete in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libsecret-1-0",
                        "libcurl4", "xdg-utils"):
            self.assertIn(paquete, dependencias)

    def test_lleva_lo_que_instala_cmake(self):
        contenido = subprocess.run(["dpkg-deb", "-c", self.deb], check=True, capture_output=True,
                                   text=True).stdout
        for ruta in ("./usr/bin/zavel", f"./usr/share/applications/{ID}.desktop",
                     f"./usr/share/metainfo/{ID}.metainfo.xml",
                     f"./usr/{HICOLOR}/128x128@2/apps/{ID}.png"):
            self.assertIn(ruta, contenido)

    @unittest.skipUnless(os.environ.get("ZAVEL_INSTALAR_PAQUETE") == "1",
                         "installs system-wide: only where ZAVEL_INSTALAR_PAQUETE=1")
    def test_apt_lo_instala_y_el_programa_arranca(self):
        estado = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "zavel-escritorio"],
                                capture_output=True, text=True).stdout
        if estado.endswith(" installed"):
            self.skipTest("zavel-escritorio is already installed here; the test does not replace it")
        sudo = [] if os.geteuid() == 0 else ["sudo", "-n"]
        apt = sudo + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q",
                      "-o", "DPkg::Lock::Timeout=120"]
        r = subprocess.run(apt + ["install", "--no-install-recommends", self.deb],
                           capture_output=True, text=True, timeout=300)
        try:
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            v = subprocess.run(["/usr/bin/zavel", "--version"], capture_output=True, text=True,
                               env=sin_pantalla(), timeout=30)
            self.assertEqual((v.returncode, v.stdout), (0, f"Zavel {VERSION}\n"))
        finally:
            subprocess.run(apt + ["remove", "zavel-escritorio"], capture_output=True, timeout=300)


if __name__ == "__main__":
    unittest.main(verbosity=2)
