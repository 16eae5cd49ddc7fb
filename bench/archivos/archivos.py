"""File-command benchmarks through the real window, figures only (medians of one run):

  xvfb-run -a -s "-screen 0 2560x1600x24" dbus-run-session -- \\
      /usr/bin/python3 bench/archivos/archivos.py build/ci [rounds] [--solo-bytes]

Needs the test build (its drag source grants the files with one real drop, as a user would).
Data go to build/datos-bench (the 1 GiB "mixto" file of gen_csv.py, made once; ZAVEL_GEN_CSV
names the generator if it is not in ../shared/bench); nothing is committed.

1. zv_abrir from the page on the 1 GiB file, from the call to the resolved promise (the check,
   the blocking pool, the reply's writing and its delivery to the page, with a progress listener
   in the page; also the time from its last progress event, the end of the reading, to the
   promise: the page runs the events after it has taken in the columns sent ahead, so that time
   leaves their cost out), against zavel-leer of the same build on the same file (the native core alone,
   reply written to /dev/null), the two alternating round by round. Target: ratio at most 1.02.
   Also the web processes' CPU time and first-touch page faults during the page's call, which
   the machine's load sways less than the wall time: taking in the sample's columns is most of
   them.
   The same pair with no sample kept (muestraMax 0, zavel-leer --muestra 0) follows in each round:
   its ratio is the shell's own cost, and what the full pair costs beyond it is the sample's
   columns (about 46 MB of JSON) being taken in by the page.
2. zv_leer_bytes of a 100 MiB file, MB/s from the call to the resolved promise, against
   `base64 -w0` of the same file to /dev/null (coreutils: read and encode, no page).
   Its first call is printed apart: it is what a user's first reading costs, with the web
   process's buffers still to be made in fresh memory, and is left out of the median.
MB = 10^6 bytes. One unmeasured warm-up of each figure first; the page cache is warm.
--solo-bytes runs figure 2 alone.
"""
import base64
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOLO_BYTES = "--solo-bytes" in sys.argv
ARGUMENTOS = [a for a in sys.argv[1:] if a != "--solo-bytes"]
CONSTRUCCION = os.path.abspath(ARGUMENTOS[0] if ARGUMENTOS else "build/ci")
RONDAS = int(ARGUMENTOS[1]) if len(ARGUMENTOS) > 1 else 5
LEER = os.path.join(CONSTRUCCION, "desktop", "nucleo", "zavel-leer")
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))
import construccion  # noqa: E402

construccion.usar(CONSTRUCCION)

from comun import abrir_sesion, soltar  # noqa: E402

DATOS = os.path.join(RAIZ, "build", "datos-bench")
MB = 1e6


def generador():
    for c in (os.environ.get("ZAVEL_GEN_CSV", ""),
              os.path.join(RAIZ, "..", "shared", "bench", "gen_csv.py"),
              os.path.join(RAIZ, "..", "..", "shared", "bench", "gen_csv.py")):
        if c and os.path.isfile(c):
            return c
    sys.exit("gen_csv.py no encontrado (ZAVEL_GEN_CSV)")


def preparar_datos():
    os.makedirs(DATOS, exist_ok=True)
    csv = os.path.join(DATOS, "mixto-1g.csv")
    if not os.path.isfile(csv):
        subprocess.run([sys.executable, generador(), "mixto", "--size", "1GiB", "--out", csv,
                        "--seed", "1", "--jobs", "4"], check=True, stdout=subprocess.DEVNULL)
    crudo = os.path.join(DATOS, "crudo-100m.bin")
    if not os.path.isfile(crudo) or os.path.getsize(crudo) != 100 * 2**20:
        with open(crudo, "wb") as f:
            f.write(random.Random(1).randbytes(100 * 2**20))
    for ruta in (csv, crudo):  # warm the page cache for every contender alike
        with open(ruta, "rb") as f:
            while f.read(1 << 24):
                pass
    return csv, crudo


def segundos_de(orden):
    t0 = time.perf_counter()
    subprocess.run(orden, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t0


def procesos_web():
    """The web processes under this script (the driver's program's), by pid."""
    hijos = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/comm") as f:
                nombre = f.read().strip()
        except OSError:
            continue
        hijos.setdefault(int(campos[1]), []).append((int(pid), nombre))
    web, pendientes = [], [os.getpid()]
    while pendientes:
        for pid, nombre in hijos.get(pendientes.pop(), []):
            pendientes.append(pid)
            if nombre.startswith("WebKitWebProces"):
                web.append(pid)
    return web


def cuenta_web():
    """CPU seconds and first-touch page faults of the web processes so far."""
    cpu = fallos = 0
    for pid in procesos_web():
        try:
            with open(f"/proc/{pid}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        fallos += int(campos[7])
        cpu += (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")
    return cpu, fallos


def en_la_pagina(d, orden, ruta, **mas):
    """Milliseconds from invoke to the resolved promise, measured in the page, and a few fields."""
    r = d.execute_async_script(
        "const hecho = arguments[arguments.length - 1];"
        "const t0 = performance.now();"
        "window.__MARCO__.invoke(arguments[0], Object.assign({ruta: arguments[1]}, arguments[2]))"
        ".then(r => {"
        "  const ms = performance.now() - t0;"
        "  hecho(['ok', ms, r.tabla ? {filas: r.tabla.filas, ms: r.tabla.ms, bytes: r.tabla.bytes,"
        "                              cola: (performance.now() - window.ultimo) / 1000}"
        "                           : {bytes: r.bytes, largo: r.base64.length,"
        "                              bordes: r.base64.slice(0, 64) + r.base64.slice(-64)}]);"
        "}, e => hecho(['error', String(e)]));", orden, ruta, mas)
    if r[0] != "ok":
        raise RuntimeError(f"{orden}: {r[1]}")
    return r[1] / 1000, r[2]


def main():
    csv, crudo = preparar_datos()
    tam_csv, tam_crudo = os.path.getsize(csv), os.path.getsize(crudo)
    casa = tempfile.mkdtemp(prefix="zavel-bench-")
    for var, sub in (("HOME", ""), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_CONFIG_HOME", ".config")):
        os.makedirs(os.path.join(casa, sub), exist_ok=True)
        os.environ[var] = os.path.join(casa, sub)

    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    print(f"== máquina: {os.cpu_count()} hilos, {cpu}; carga {os.getloadavg()[0]:.1f}")
    print(f"== {RONDAS} rondas, medianas; MB = 10^6 bytes")
    d = abrir_sesion()
    try:
        d.set_script_timeout(900)
        rutas = soltar(d, [csv, crudo])["paths"]
        d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "window.progresos = 0;"
            "window.__MARCO__.event.listen('zv://progreso', () => {"
            "  window.progresos++; window.ultimo = performance.now(); })"
            ".then(() => hecho(true));")

        if not SOLO_BYTES:
            abrir(d, csv, tam_csv, rutas[0])
        bytes_(d, crudo, tam_crudo, rutas[1])
    finally:
        d.quit()
        shutil.rmtree(casa, ignore_errors=True)


def abrir(d, csv, tam_csv, ruta):
    print(f"== 1. zv_abrir: {csv} ({tam_csv} bytes)")
    segundos_de([LEER, csv])
    en_la_pagina(d, "zv_abrir", ruta)
    nucleo, pagina, pasada2, cola, nucleo0, pagina0 = [], [], [], [], [], []
    web_cpu, web_fallos = [], []
    for i in range(RONDAS):
        nucleo.append(segundos_de([LEER, csv]))
        d.execute_script("window.progresos = 0")
        antes = cuenta_web()
        s, campos = en_la_pagina(d, "zv_abrir", ruta)
        despues = cuenta_web()
        web_cpu.append(despues[0] - antes[0])
        web_fallos.append(despues[1] - antes[1])
        pagina.append(s)
        pasada2.append(campos["ms"] / 1000)
        cola.append(campos["cola"])
        eventos = d.execute_script("return window.progresos")
        nucleo0.append(segundos_de([LEER, "--muestra", "0", csv]))
        pagina0.append(en_la_pagina(d, "zv_abrir", ruta, muestraMax=0)[0])
        print(f"  ronda {i + 1}: zavel-leer {nucleo[-1]:.3f} s, página {s:.3f} s "
              f"(filas {campos['filas']}, pasada 2 {campos['ms']} ms, {eventos} eventos de progreso, "
              f"del último a la promesa {campos['cola']:.3f} s; proceso web {web_cpu[-1]:.2f} s de CPU, "
              f"{web_fallos[-1]} fallos de página); sin muestra: zavel-leer "
              f"{nucleo0[-1]:.3f} s, página {pagina0[-1]:.3f} s")
    mn, mp = statistics.median(nucleo), statistics.median(pagina)
    print(f"  anclaje zavel-leer (núcleo solo)  : {mn:.3f} s  {tam_csv / MB / mn:.0f} MB/s")
    print(f"  zv_abrir desde la página          : {mp:.3f} s  {tam_csv / MB / mp:.0f} MB/s"
          f"  (pasada 2 según la respuesta: {statistics.median(pasada2):.3f} s)")
    print(f"  del último evento de progreso a la promesa: {statistics.median(cola):.3f} s"
          " (fin del perfil, escritura de la respuesta y su entrega)")
    print(f"  razón página / núcleo             : {mp / mn:.3f}  (objetivo ≤ 1.02)")
    print(f"  proceso web durante la llamada    : {statistics.median(web_cpu):.2f} s de CPU,"
          f" {statistics.median(web_fallos):.0f} fallos de página (menos sensible a la carga)")
    mn0, mp0 = statistics.median(nucleo0), statistics.median(pagina0)
    columnas = statistics.median([(p - p0) - (n - n0)
                                  for p, p0, n, n0 in zip(pagina, pagina0, nucleo, nucleo0)])
    print(f"  sin muestra (muestraMax 0)        : página {mp0:.3f} s, zavel-leer {mn0:.3f} s,"
          f" razón {mp0 / mn0:.3f}")
    print(f"  las columnas de la muestra cuestan en la página {columnas:.3f} s más que en el"
          " núcleo (mediana por ronda)")


def bytes_(d, crudo, tam_crudo, ruta):
    print(f"== 2. zv_leer_bytes: {crudo} ({tam_crudo} bytes)")
    with open(crudo, "rb") as f:
        cabeza = f.read(48)
        f.seek(-(tam_crudo % 3 or 3) - 45, os.SEEK_END)
        cola = f.read()
    bordes = (base64.b64encode(cabeza) + base64.b64encode(cola)[-64:]).decode()
    segundos_de(["base64", "-w0", crudo])
    primera = en_la_pagina(d, "zv_leer_bytes", ruta)[0]
    print(f"  primera llamada (sin medir en la mediana): página {primera:.3f} s")
    ancla, leer = [], []
    for i in range(RONDAS):
        ancla.append(segundos_de(["base64", "-w0", crudo]))
        s, campos = en_la_pagina(d, "zv_leer_bytes", ruta)
        if (campos["bytes"] != tam_crudo or campos["largo"] != 4 * ((tam_crudo + 2) // 3)
                or campos["bordes"] != bordes):
            raise RuntimeError(f"zv_leer_bytes: respuesta inesperada {campos}")
        leer.append(s)
        print(f"  ronda {i + 1}: base64 -w0 {ancla[-1]:.3f} s, página {s:.3f} s")
    ma, ml = statistics.median(ancla), statistics.median(leer)
    print(f"  anclaje base64 -w0 > /dev/null    : {tam_crudo / MB / ma:.0f} MB/s")
    print(f"  zv_leer_bytes desde la página     : {tam_crudo / MB / ml:.0f} MB/s  ({ml:.3f} s)")
    print(f"  razón zv_leer_bytes / base64 -w0  : {ma / ml:.3f}  (objetivo ≥ 0.5)")


if __name__ == "__main__":
    main()
