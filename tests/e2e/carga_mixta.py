"""Mixed page work on the real program, and what its process holds meanwhile: shared by the
short soak test and the benchmarks in bench/soak and bench/memoria.

One round: zv_abrir of a 20 MB CSV at the default sample, zv_leer_bytes of 1 MiB, a tiny
Python script through zv_correr, then zv_proyecto_escribir and zv_proyecto_leer of a project
folder. The files are granted with one real drop, as a user would."""
import os
import random
import statistics
import threading
import time

from comun import abrir_sesion, soltar
from procesos import padres

SCRIPT = "print('hola')\n"


def csv_de_prueba(ruta, bytes_objetivo=20_000_000, semilla=1):
    """A CSV of mixed columns (integers, reals, dates, words), made once."""
    if os.path.isfile(ruta) and os.path.getsize(ruta) >= bytes_objetivo:
        return ruta
    azar = random.Random(semilla)
    palabras = ["norte", "sur", "este", "oeste", "centro", "año", "niño", "café"]
    with open(ruta, "w", encoding="utf-8", newline="") as f:
        f.write("id,importe,fecha,zona,nota\r\n")
        escritos, i = 0, 0
        while escritos < bytes_objetivo:
            filas = []
            for _ in range(10_000):
                i += 1
                filas.append(f"{i},{azar.uniform(-1e5, 1e5):.2f},2024-{azar.randint(1, 12):02d}-"
                             f"{azar.randint(1, 28):02d},{azar.choice(palabras)},"
                             f"\"{azar.choice(palabras)} {azar.randint(0, 999)}\"\r\n")
            bloque = "".join(filas)
            f.write(bloque)
            escritos += len(bloque.encode())
    return ruta


def preparar(carpeta):
    """The data of one run under `carpeta`: (csv, a 1 MiB binary, a project folder)."""
    os.makedirs(carpeta, exist_ok=True)
    csv = csv_de_prueba(os.path.join(carpeta, "mixto-20m.csv"))
    crudo = os.path.join(carpeta, "crudo-1m.bin")
    if not os.path.isfile(crudo):
        with open(crudo, "wb") as f:
            f.write(random.Random(2).randbytes(1 << 20))
    proyecto = os.path.join(carpeta, "proyecto")
    os.makedirs(proyecto, exist_ok=True)
    return csv, crudo, proyecto


class Proceso:
    """The program's own process (the one WebDriver started), read from /proc."""

    def __init__(self, d):
        padre = d.service.process.pid
        self.pid = None
        fin = time.monotonic() + 10
        while self.pid is None and time.monotonic() < fin:
            for p, suyo in padres().items():
                try:
                    if suyo == padre and os.path.basename(os.readlink(f"/proc/{p}/exe")) == "zavel":
                        self.pid = p
                except OSError:
                    continue
            time.sleep(0.1)
        if self.pid is None:
            raise RuntimeError("no se encontró el proceso del programa")

    def estado(self):
        valores = {}
        with open(f"/proc/{self.pid}/status") as f:
            for linea in f:
                clave, _, valor = linea.partition(":")
                valores[clave] = valor.split()
        return valores

    def muestra(self):
        """(RSS MB, threads, descriptors)."""
        e = self.estado()
        return (int(e["VmRSS"][0]) / 1024, int(e["Threads"][0]),
                len(os.listdir(f"/proc/{self.pid}/fd")))

    def pico_mb(self):
        return int(self.estado()["VmHWM"][0]) / 1024


class Muestreo:
    """Samples the process every `cada` seconds on a thread of its own while the work runs."""

    def __init__(self, proceso, cada=10.0, eco=print):
        self.proceso, self.cada, self.eco = proceso, cada, eco
        self.muestras = []
        self._alto = threading.Event()
        self._hilo = threading.Thread(target=self._correr, daemon=True)

    def __enter__(self):
        self.t0 = time.monotonic()
        self._hilo.start()
        return self

    def __exit__(self, *_):
        self._alto.set()
        self._hilo.join()

    def _correr(self):
        while not self._alto.wait(self.cada):
            m = self.proceso.muestra()
            self.muestras.append(m)
            if self.eco:
                self.eco(f"  t={time.monotonic() - self.t0:5.0f} s  RSS {m[0]:7.1f} MB  "
                         f"hilos {m[1]:3d}  descriptores {m[2]:3d}")

    def tercios(self):
        """The mean (RSS, threads, descriptors) of each third of the samples."""
        n = len(self.muestras)
        partes = [self.muestras[i * n // 3:(i + 1) * n // 3] for i in range(3)]
        return [tuple(statistics.mean(m[k] for m in p) for k in range(3)) for p in partes]


class Carga:
    """A session on the real program with the data granted, ready for rounds and bursts."""

    def __init__(self, carpeta):
        self.csv, self.crudo, self.proyecto = preparar(carpeta)
        self.d = abrir_sesion()
        self.d.set_script_timeout(900)
        rutas = soltar(self.d, [self.csv, self.crudo, self.proyecto])["paths"]
        self.rutas = {"csv": rutas[0], "crudo": rutas[1], "proyecto": rutas[2]}
        self.proceso = Proceso(self.d)
        self.rondas = 0

    def cerrar(self):
        self.d.quit()

    def ronda(self):
        """One round of mixed work from the page; raises on any failed call."""
        r = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "const [rutas, script, n] = [arguments[0], arguments[1], arguments[2]];"
            "const inv = window.__MARCO__.invoke;"
            "const archivos = [{nombre: 'plan.zavel', contenido: '# ronda ' + n + '\\n'},"
            "                  {nombre: 'datos.csv', contenido: 'a,b\\r\\n' + n + ',2\\r\\n'}];"
            "(async () => {"
            "  const t = await inv('zv_abrir', {ruta: rutas.csv});"
            "  const b = await inv('zv_leer_bytes', {ruta: rutas.crudo});"
            "  const c = await inv('zv_correr', {interprete: 'python', script, datosCsv: ''});"
            "  await inv('zv_proyecto_escribir', {carpeta: rutas.proyecto, archivos});"
            "  const p = await inv('zv_proyecto_leer', {carpeta: rutas.proyecto,"
            "                                           nombres: archivos.map(a => a.nombre)});"
            "  return [t.tabla.filas, b.bytes, c.codigo, p.archivos[0].contenido];"
            "})().then(v => hecho(['ok', v]), e => hecho(['error', String(e && e.message || e)]));",
            self.rutas, SCRIPT, self.rondas)
        if r[0] != "ok":
            raise RuntimeError(f"ronda {self.rondas}: {r[1]}")
        filas, bytes_leidos, codigo, contenido = r[1]
        if bytes_leidos != 1 << 20 or codigo != 0 or contenido != f"# ronda {self.rondas}\n":
            raise RuntimeError(f"ronda {self.rondas}: respuesta inesperada {r[1]}")
        self.rondas += 1
        return filas

    def bucle(self, segundos):
        fin = time.monotonic() + segundos
        while time.monotonic() < fin:
            self.ronda()

    def rafaga(self, n=10_000):
        """n concurrent mixed calls from the page; (answered, failed, seconds)."""
        r = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "const [rutas, n] = [arguments[0], arguments[1]];"
            "const inv = window.__MARCO__.invoke;"
            "const t0 = performance.now();"
            "const llamadas = [];"
            "for (let i = 0; i < n; i++) {"
            "  let p;"
            "  if (i % 1000 === 0) p = inv('zv_correr', {interprete: 'python', script: 'pass',"
            "                                            datosCsv: ''});"
            "  else if (i % 100 === 0) p = inv('zv_leer_bytes', {ruta: rutas.crudo});"
            "  else if (i % 4 === 0) p = inv('zv_bloque', {ruta: rutas.csv, desde: i * 997,"
            "                                               tam: 65536});"
            "  else if (i % 4 === 1) p = inv('zv_huella', {ruta: rutas.crudo});"
            "  else if (i % 4 === 2) p = inv('zv_proyecto_leer', {carpeta: rutas.proyecto,"
            "                                                      nombres: ['plan.zavel']});"
            "  else p = inv('zv_info');"
            "  llamadas.push(p);"
            "}"
            "Promise.allSettled(llamadas).then(rs => hecho(["
            "  rs.filter(x => x.status === 'fulfilled').length,"
            "  rs.filter(x => x.status === 'rejected').map(x => String(x.reason)).slice(0, 3),"
            "  (performance.now() - t0) / 1000]));",
            self.rutas, n)
        return r[0], r[1], r[2]
