"""Window benchmarks, figures only: the real program beside a bare GTK + WebKit window of the
same page, in one run.

  xvfb-run -a -s "-screen 0 2560x1600x24" dbus-run-session -- \
      /usr/bin/python3 bench/ventana/ventana.py build/ci [rounds]

1. exec -> DOMContentLoaded of the start document, and the peak memory (VmHWM) of the UI
   process and of each WebKit helper process, median over the rounds.
2. Page -> native -> page round trip: zv_info through window.__MARCO__.invoke against a bare
   script-message echo, 1,000 sequential calls per session after 100 to warm up. The page's
   clock (performance.now()) moves in steps of 1 ms, so no single call can be timed: the clock
   is read after every 10 calls. The median is taken over groups of 100 calls (steps of
   0.01 ms), the 99th percentile over groups of 10 (steps of 0.1 ms); the mean is exact.
3. 1,000 concurrent task calls (zv_huella) against 1,000 concurrent echoes: time until all are
   settled; 15 bursts in each session after two to warm up, median of the bursts.
For 2 and 3, the CPU time per call of the UI process and of the web process (main thread and
all threads, from /proc) and their minor faults per call: where the time of a call goes.

  ... ventana.py build/ci [rounds] --solo-llamadas   runs 2 and 3 only, in `rounds` rounds of
  one session of each program, the rounds going through every order of the programs in turn;
  each session starts once the last one's processes have ended.
  ... --antes=OTHER_BUILD   adds that build's program to the rounds of 2 and 3 as `antes`, for a
  before and after in one run.
  ... --atribucion   adds to the rounds of 2 and 3 the bare window given one piece of the
  program's call path at a time, for where the program's extra time goes: `desnuda+ext` loads
  the program's web process extension, `desnuda+resp` answers every call with the program's
  zv_info reply text, `desnuda+js` wraps each call in the page as the core script does (a
  promise of its own, the reply parsed), `desnuda+todo` all three. What is left between
  `desnuda+todo` and `zavel` is the program's own native side and configuration.
"""
import itertools
import os
import shlex
import shutil
import statistics
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.webkitgtk.options import Options

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from procesos import padres  # noqa: E402

CONSTRUCCION = os.path.abspath(next((a for a in sys.argv[1:] if not a.startswith("--")), "build/ci"))
_POSICIONALES = [a for a in sys.argv[1:] if not a.startswith("--")]
RONDAS = int(_POSICIONALES[1]) if len(_POSICIONALES) > 1 else 5
SOLO_LLAMADAS = "--solo-llamadas" in sys.argv
ATRIBUCION = "--atribucion" in sys.argv
ZAVEL = os.path.join(CONSTRUCCION, "desktop", "zavel")
ANTES = next((os.path.join(os.path.abspath(a.split("=", 1)[1]), "desktop", "zavel")
              for a in sys.argv[1:] if a.startswith("--antes=")), None)
DESNUDA = os.path.join(CONSTRUCCION, "bench", "ventana", "ventana_desnuda")
DRIVER = "/usr/bin/WebKitWebDriver"


def envoltorio(carpeta, programa, *args):
    """A script that notes its pid and the time, then execs the program in its place."""
    ruta = os.path.join(carpeta, os.path.basename(programa) + ".sh")
    nota = os.path.join(carpeta, os.path.basename(programa) + ".inicio")
    with open(ruta, "w") as f:
        f.write("#!/bin/sh\n")
        f.write(f'echo "$$ $(date +%s%N)" > "{nota}"\n')
        f.write(f'exec "{programa}" {" ".join(shlex.quote(a) for a in args)} "$@"\n')
    os.chmod(ruta, 0o755)
    return ruta, nota


def sesion(binario, nombre):
    o = Options()
    o.binary_location = binario
    o.add_argument("--automatizacion")
    o.set_capability("browserName", nombre)
    return webdriver.WebKitGTK(options=o, executable_path=DRIVER)


def esperar_carga(d):
    fin = time.monotonic() + 30
    while d.execute_script("return performance.timing.domContentLoadedEventStart") == 0:
        if time.monotonic() > fin:
            raise RuntimeError("the page did not load")
        time.sleep(0.02)


def descendientes(pid):
    hijos = {}
    for p, padre in padres().items():
        hijos.setdefault(padre, []).append(p)
    todos, pendientes = [], [pid]
    while pendientes:
        p = pendientes.pop()
        todos.append(p)
        pendientes.extend(hijos.get(p, []))
    return todos


def picos(pid):
    """Peak resident memory in MiB of the program and of each process it started, by name."""
    salida = {}
    for p in descendientes(pid):
        try:
            with open(f"/proc/{p}/status") as f:
                campos = dict(l.split(":", 1) for l in f if ":" in l)
        except OSError:
            continue
        nombre = "ui" if p == pid else campos["Name"].strip()
        salida[nombre] = salida.get(nombre, 0) + int(campos["VmHWM"].split()[0]) / 1024
    return salida


def arranque(binario, nota, nombre):
    d = sesion(binario, nombre)
    try:
        esperar_carga(d)
        dcl_ms = d.execute_script("return performance.timing.domContentLoadedEventStart")
        with open(nota) as f:
            pid, inicio_ns = (int(x) for x in f.read().split())
        time.sleep(1.0)
        return dcl_ms - inicio_ns / 1e6, picos(pid)
    finally:
        d.quit()


IDA_Y_VUELTA = """
const hecho = arguments[arguments.length - 1];
let n = 0;
// The same message as the core script's: one JSON text, echoed back as it came.
const eco = (orden, args) => window.webkit.messageHandlers.eco.postMessage(
    JSON.stringify({llave: 'x'.repeat(64), id: ++n, orden: orden, args: args}));
// The core script's work around it: a promise of its own, settled from the parsed reply.
const envuelto = (orden, args) => new Promise((resolver, rechazar) => eco(orden, args).then(r => {
  const o = JSON.parse(r);
  if (o.ok) resolver(o.valor); else rechazar(o.error);
}, rechazar)).catch(() => 0);
// The page policy forbids eval: the call is picked by name.
const llamar = !arguments[0].startsWith('desnuda')
  ? () => window.__MARCO__.invoke('zv_info').catch(() => 0)
  : /\+(js|todo)$/.test(arguments[0]) ? () => envuelto('zv_info', {}) : () => eco('zv_info', {});
(async () => {
  for (let i = 0; i < 100; i++) await llamar();  // warm-up
  const marcas = [performance.now()];
  for (let g = 0; g < 100; g++) {
    for (let i = 0; i < 10; i++) await llamar();
    marcas.push(performance.now());
  }
  hecho(marcas);
})().catch(e => hecho(String(e)));
"""

RAFAGAS = """
const hecho = arguments[arguments.length - 1];
let n = 0;
const eco = (orden, args) => window.webkit.messageHandlers.eco.postMessage(
    JSON.stringify({llave: 'x'.repeat(64), id: ++n, orden: orden, args: args}));
const envuelto = (orden, args) => new Promise((resolver, rechazar) => eco(orden, args).then(r => {
  const o = JSON.parse(r);
  if (o.ok) resolver(o.valor); else rechazar(o.error);
}, rechazar)).catch(() => 0);
const llamar = !arguments[0].startsWith('desnuda')
  ? () => window.__MARCO__.invoke('zv_huella', {ruta: '/no/existe'}).catch(() => 0)
  : /\+(js|todo)$/.test(arguments[0]) ? () => envuelto('zv_huella', {ruta: '/no/existe'})
  : () => eco('zv_huella', {ruta: '/no/existe'});
(async () => {
  const rafagas = [];
  for (let r = 0; r < 17; r++) {
    const t0 = performance.now();
    await Promise.all(Array.from({length: 1000}, () => llamar()));
    if (r >= 2) rafagas.push(performance.now() - t0);
  }
  hecho(rafagas);
})().catch(e => hecho(String(e)));
"""
# Calls in each part, for the CPU per call.
LLAMADAS_SEGUIDAS = 1100
LLAMADAS_EN_RAFAGAS = 17 * 1000

def gasto_de_ui(d):
    """CPU seconds (user + system) and context switches (voluntary, involuntary; all threads)
    of the program's UI process so far: the driver's child (the wrapper execs the program)."""
    driver = d.service.process.pid
    for p in (p for p, padre in padres().items() if padre == driver):
        try:
            with open(f"/proc/{p}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
            cpu = (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")
            vol = invol = 0
            # Threads that have ended are not counted (GLib's come and go).
            for t in os.listdir(f"/proc/{p}/task"):
                try:
                    with open(f"/proc/{p}/task/{t}/status") as f:
                        lineas = f.readlines()
                except OSError:
                    continue
                for l in lineas:
                    if l.startswith("voluntary_ctxt_switches"):
                        vol += int(l.split()[1])
                    elif l.startswith("nonvoluntary_ctxt_switches"):
                        invol += int(l.split()[1])
            return cpu, vol, invol
        except OSError:
            continue
    return None


def cpu_de_procesos(d):
    """CPU nanoseconds of the main thread and of all threads, and minor faults, of the program's
    UI process and of its web processes (summed), so far: where each call's time goes."""
    salida = {}
    for p in procesos_del_programa(d):
        try:
            with open(f"/proc/{p}/comm") as f:
                nombre = f.read().strip()
            with open(f"/proc/{p}/stat") as f:
                fallos = int(f.read().rsplit(")", 1)[1].split()[7])
        except OSError:
            continue
        if nombre.startswith("WebKitWebProces"):
            clave = "web"
        elif nombre.startswith("WebKit"):
            continue
        else:
            clave = "ui"
        principal = todos = 0
        try:
            hilos = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in hilos:
            try:
                with open(f"/proc/{p}/task/{t}/schedstat") as f:
                    ns = int(f.read().split()[0])
            except OSError:
                continue
            todos += ns
            if int(t) == p:
                principal = ns
        a = salida.get(clave, (0, 0, 0))
        salida[clave] = (a[0] + principal, a[1] + todos, a[2] + fallos)
    return salida


def diferencia(antes, despues, llamadas):
    """Per call: µs of main thread and of all threads, and faults, for each process kind."""
    return {k: tuple((despues[k][i] - antes[k][i]) / llamadas / (1e3 if i < 2 else 1)
                     for i in range(3)) for k in despues if k in antes}


def procesos_del_programa(d):
    """The program's processes: the driver's children and all they started."""
    driver = d.service.process.pid
    return [q for p, padre in padres().items() if padre == driver for q in descendientes(p)]


def esperar_fin(pids, limite=10):
    """Until these processes have ended: a session must not run beside the last one's end."""
    fin = time.monotonic() + limite
    while time.monotonic() < fin and any(os.path.exists(f"/proc/{p}") for p in pids):
        time.sleep(0.02)


def ida_y_vuelta(binario, nombre, llamada):
    d = sesion(binario, nombre)
    pids = []
    try:
        esperar_carga(d)
        # The window's first paints run in the web process right after the load.
        time.sleep(1.0)
        antes = gasto_de_ui(d)
        c0 = cpu_de_procesos(d)
        marcas = d.execute_async_script(IDA_Y_VUELTA, llamada)
        if isinstance(marcas, str):
            raise RuntimeError(marcas)
        c1 = cpu_de_procesos(d)
        rafagas = d.execute_async_script(RAFAGAS, llamada)
        if isinstance(rafagas, str):
            raise RuntimeError(rafagas)
        c2 = cpu_de_procesos(d)
        despues = gasto_de_ui(d)
        gasto = tuple(b - a for a, b in zip(antes, despues)) if antes and despues else None
        pids = procesos_del_programa(d)
        por_llamada = (diferencia(c0, c1, LLAMADAS_SEGUIDAS), diferencia(c1, c2, LLAMADAS_EN_RAFAGAS))
        return marcas, rafagas, gasto, por_llamada
    finally:
        d.quit()
        esperar_fin(pids)


def percentil(valores, p):
    v = sorted(valores)
    return v[min(len(v) - 1, int(round(p / 100 * (len(v) - 1))))]


def arranques(zavel, nota_z, desnuda, nota_d):
    tiempos = {"zavel": [], "desnuda": []}
    memoria = {"zavel": [], "desnuda": []}
    for _ in range(RONDAS):
        for clave, binario, nota, nombre in (("desnuda", desnuda, nota_d, "Desnuda"),
                                              ("zavel", zavel, nota_z, "Zavel")):
            t, m = arranque(binario, nota, nombre)
            tiempos[clave].append(t)
            memoria[clave].append(m)

    print(f"exec -> DOMContentLoaded (median of {RONDAS}, ms; WebDriver sessions on both)")
    for clave in ("desnuda", "zavel"):
        print(f"  {clave:8s} {statistics.median(tiempos[clave]):8.1f}   all: "
              + " ".join(f"{t:.0f}" for t in tiempos[clave]))
    print(f"  ratio    {statistics.median(tiempos['zavel']) / statistics.median(tiempos['desnuda']):8.3f}")
    print(f"peak memory VmHWM (median of {RONDAS}, MiB)")
    nombres = sorted(set().union(*(m.keys() for ms in memoria.values() for m in ms)))
    totales = {}
    for clave in ("desnuda", "zavel"):
        filas = []
        for n in nombres:
            filas.append(statistics.median(m.get(n, 0) for m in memoria[clave]))
        totales[clave] = statistics.median(sum(m.values()) for m in memoria[clave])
        print(f"  {clave:8s} " + "  ".join(f"{n}={v:.1f}" for n, v in zip(nombres, filas))
              + f"  total={totales[clave]:.1f}")
    print(f"  ratio    {totales['zavel'] / totales['desnuda']:8.3f}")


def pareadas(por_programa, clave="zavel", ancla="desnuda"):
    """Median of the ratios of each program session to the anchor's session of the same round:
    the machine's load drifts between rounds far more than within one."""
    return statistics.median(z / d for z, d in zip(por_programa[clave], por_programa[ancla]))


def llamadas(zavel, desnuda, antes=None, piezas=()):
    rondas = RONDAS if SOLO_LLAMADAS else 1
    par = [("desnuda", desnuda, "Desnuda"), ("zavel", zavel, "Zavel")]
    if antes:
        par.append(("antes", antes, "Zavel"))
    par.extend((clave, binario, "Desnuda") for clave, binario in piezas)
    claves = [c for c, _, _ in par]
    de_10, de_100, medias, rafagas, sesiones, secuencias, gastos, cpus = (
        {c: [] for c in claves} for _ in range(8))
    # The rounds go through every order of the programs in turn, so that each follows each
    # other as often: a rotation alone would put one program after the same other in most
    # rounds.
    # Beyond three programs the orders are too many: rotations instead, each taken both ways.
    if len(par) <= 3:
        ordenes = list(itertools.permutations(par))
    else:
        ordenes = [par[k:] + par[:k] for k in range(len(par))]
        ordenes = [o for k in range(len(par)) for o in (ordenes[k], ordenes[k][::-1])]
    for ronda in range(rondas):
        for clave, binario, nombre in ordenes[ronda % len(ordenes)]:
            m, r, gasto, por_llamada = ida_y_vuelta(binario, nombre, clave)
            if gasto:
                gastos[clave].append(gasto)
            cpus[clave].append(por_llamada)
            de_10[clave].extend((m[i + 1] - m[i]) / 10 for i in range(len(m) - 1))
            cientos = [(m[i + 10] - m[i]) / 100 for i in range(0, len(m) - 10, 10)]
            de_100[clave].extend(cientos)
            secuencias[clave].append(statistics.median(cientos))
            medias[clave].append((m[-1] - m[0]) / ((len(m) - 1) * 10))
            rafagas[clave].extend(r)
            sesiones[clave].append(statistics.median(r))
    otros = [c for c in claves if c != "desnuda"]
    print(f"round trip page -> native -> page (ms per call, {rondas} x 1,000 sequential calls)")
    for clave in claves:
        etiqueta = f"{clave} eco" if clave.startswith("desnuda") else f"{clave} zv_info"
        print(f"  {etiqueta:14s} median {statistics.median(de_100[clave]):.3f}"
              f"  p99 {percentil(de_10[clave], 99):.3f}  mean {statistics.mean(medias[clave]):.3f}"
              "  mean per session: " + " ".join(f"{m:.3f}" for m in medias[clave]))
    for clave in otros:
        print(f"  {clave}: ratio of medians {statistics.median(de_100[clave]) / statistics.median(de_100['desnuda']):.3f}"
              f"  of means {statistics.mean(medias[clave]) / statistics.mean(medias['desnuda']):.3f}"
              f"  median of paired sessions {pareadas(secuencias, clave):.3f}")
    if antes:
        print(f"  zavel / antes: median of paired sessions {pareadas(secuencias, 'zavel', 'antes'):.3f}")
    print(f"1,000 concurrent calls, until all settled (ms; median of {len(rafagas['zavel'])} bursts)")
    for clave in claves:
        etiqueta = f"{clave} eco" if clave.startswith("desnuda") else f"{clave} zv_huella"
        r = rafagas[clave]
        print(f"  {etiqueta:16s} median {statistics.median(r):7.1f}  min {min(r):7.1f}  max {max(r):7.1f}"
              "  per session: " + " ".join(f"{m:.0f}" for m in sesiones[clave]))
    for clave in otros:
        print(f"  {clave}: ratio of medians {statistics.median(rafagas[clave]) / statistics.median(rafagas['desnuda']):.3f}"
              f"  median of paired sessions {pareadas(sesiones, clave):.3f}")
    if antes:
        print(f"  zavel / antes: median of paired sessions {pareadas(sesiones, 'zavel', 'antes'):.3f}")
    print("CPU per call (µs, median of sessions; the warm-up calls counted): main thread / all"
          " threads, and minor faults per call, of each process")
    for parte, titulo in ((0, "sequential"), (1, "in bursts")):
        for clave in claves:
            filas = []
            for proceso in ("ui", "web"):
                v = [c[parte][proceso] for c in cpus[clave] if proceso in c[parte]]
                if v:
                    filas.append(f"{proceso} {statistics.median(x[0] for x in v):6.1f} /"
                                 f" {statistics.median(x[1] for x in v):6.1f}"
                                 f"  faults {statistics.median(x[2] for x in v):5.2f}")
            print(f"  {titulo:10s} {clave:12s} " + "   ".join(filas))
    print("UI process per session (1,100 sequential calls and 17 bursts; median of sessions)")
    for clave in claves:
        g = gastos[clave]
        if g:
            print(f"  {clave:12s} CPU {statistics.median(x[0] for x in g):6.2f} s"
                  f"  voluntary switches {statistics.median(x[1] for x in g):8.0f}"
                  f"  involuntary {statistics.median(x[2] for x in g):7.0f}")


def main():
    carpeta = tempfile.mkdtemp(prefix="zavel-bench-")
    try:
        casa = os.path.join(carpeta, "casa")
        os.makedirs(casa)
        os.environ.update(HOME=casa, XDG_DATA_HOME=os.path.join(casa, "datos"),
                          XDG_CACHE_HOME=os.path.join(casa, "cache"), MESA_SHADER_CACHE_DISABLE="true")
        # The bare window serves the very bytes the program serves.
        www = os.path.join(carpeta, "www")
        os.makedirs(www)
        d = sesion(ZAVEL, "Zavel")
        try:
            esperar_carga(d)
            for ruta in ("/index.html", "/zavel.js", "/zavel.css"):
                texto = d.execute_async_script(
                    "const h = arguments[arguments.length - 1];"
                    "fetch(arguments[0]).then(r => r.text()).then(h)", ruta)
                with open(os.path.join(www, ruta.lstrip("/")), "w") as f:
                    f.write(texto)
            # The reply text of zv_info as the program sends it (its keys in the same order).
            respuesta = d.execute_async_script(
                "const h = arguments[arguments.length - 1];"
                "window.__MARCO__.invoke('zv_info').then(v => h(JSON.stringify({ok: true, valor: v})))")
        finally:
            d.quit()

        os.makedirs(os.path.join(carpeta, "antes"))
        zavel, nota_z = envoltorio(carpeta, ZAVEL)
        desnuda, nota_d = envoltorio(carpeta, DESNUDA, www)
        if not SOLO_LLAMADAS:
            arranques(zavel, nota_z, desnuda, nota_d)
        antes = envoltorio(os.path.join(carpeta, "antes"), ANTES)[0] if ANTES else None
        piezas = []
        if ATRIBUCION:
            extension = "--extension=" + os.path.join(CONSTRUCCION, "lib", "zavel", "extension")
            for clave, args in (("desnuda+ext", [extension]),
                                ("desnuda+resp", ["--respuesta=" + respuesta]),
                                ("desnuda+js", []),
                                ("desnuda+todo", [extension, "--respuesta=" + respuesta])):
                sub = os.path.join(carpeta, clave)
                os.makedirs(sub)
                piezas.append((clave, envoltorio(sub, DESNUDA, www, *args)[0]))
        llamadas(zavel, desnuda, antes, piezas)
    finally:
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
