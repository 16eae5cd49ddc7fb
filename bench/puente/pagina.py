"""The page's figures side by side in one run, each beside its anchor and its goal:

  /usr/bin/python3 bench/puente/pagina.py [rounds] [build]

1. zv_abrir from the page against zavel-leer of the same build (bench/archivos/archivos.py).
2. zv_leer_bytes of 100 MiB from the page against `base64 -w0` (bench/archivos/archivos.py).
3. Page call round trip and 1,000 concurrent calls against a bare WebKit echo, paired session by
   session (bench/ventana/ventana.py --solo-llamadas, at least 10 rounds).

The build folder (default build/ci) is configured and the programs built when missing. Starts
Xvfb and a D-Bus session itself when there are none. Prints what each benchmark prints, then a
summary of medians, ratios and goals. bench/nucleo/comparar.sh runs it after the core's figures.
"""
import os
import re
import shutil
import subprocess
import sys

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
_POSICIONALES = [a for a in sys.argv[1:] if not a.startswith("--")]
RONDAS = int(_POSICIONALES[0]) if _POSICIONALES else 5
CONSTRUCCION = os.path.abspath(_POSICIONALES[1] if len(_POSICIONALES) > 1
                               else os.path.join(RAIZ, "build", "ci"))
# The paired window figures are read over at least this many sessions of each program.
SESIONES_MINIMAS = 10
PROGRAMAS = ("zavel", "zavel-prueba", "zavel-leer", "ventana_desnuda", "origen_de_arrastre")


def en_pantalla():
    """Runs this script again under Xvfb and a D-Bus session where either is missing."""
    if os.environ.get("ZAVEL_PAGINA_ENVUELTA"):
        return
    orden = [sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        orden = ["dbus-run-session", "--"] + orden
    if not os.environ.get("DISPLAY"):
        orden = ["xvfb-run", "-a", "-s", "-screen 0 2560x1600x24"] + orden
    if orden[0] == sys.executable:
        return
    for herramienta in ("xvfb-run", "dbus-run-session"):
        if orden.count(herramienta) and not shutil.which(herramienta):
            sys.exit(f"{herramienta} no encontrado (paquetes xvfb y dbus)")
    entorno = dict(os.environ, ZAVEL_PAGINA_ENVUELTA="1")
    sys.exit(subprocess.run(orden, env=entorno).returncode)


def construir():
    if not os.path.isfile(os.path.join(CONSTRUCCION, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "ci"], cwd=RAIZ, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", CONSTRUCCION, "-j4", "--target", *PROGRAMAS], check=True,
                   stdout=subprocess.DEVNULL)


def correr(guion, *args):
    """Runs one benchmark, showing its lines as they come; gives them back."""
    lineas = []
    orden = [sys.executable, os.path.join(RAIZ, "bench", guion), CONSTRUCCION, *map(str, args)]
    with subprocess.Popen(orden, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          cwd=RAIZ) as p:
        for linea in p.stdout:
            # The session bus's own chatter says nothing about the figures.
            if linea.startswith("dbus-daemon[") or "SpiRegistry" in linea:
                continue
            print(linea, end="", flush=True)
            lineas.append(linea.rstrip("\n"))
    if p.returncode != 0:
        print(f"!! {guion} terminó con el código {p.returncode}")
    return lineas


def numero(lineas, patron):
    """The first number that `patron` captures in the lines, or None."""
    for l in lineas:
        m = re.search(patron, l)
        if m:
            return float(m.group(1))
    return None


def fila(nombre, valor, objetivo, menor_es_mejor, detalle):
    if valor is None:
        print(f"  {nombre:38s}   —      objetivo {objetivo}  (sin cifra: ver arriba)")
        return
    cumple = valor <= objetivo if menor_es_mejor else valor >= objetivo
    signo = "≤" if menor_es_mejor else "≥"
    print(f"  {nombre:38s} {valor:7.3f}  objetivo {signo} {objetivo:<5}"
          f" {'cumple' if cumple else 'NO cumple':9s} {detalle}")


def main():
    en_pantalla()
    construir()
    carga = os.getloadavg()
    print(f"== página: {RONDAS} rondas de archivos, {max(RONDAS, SESIONES_MINIMAS)} de ventana;"
          f" carga al empezar {carga[0]:.1f} {carga[1]:.1f} {carga[2]:.1f}", flush=True)
    archivos = correr("archivos/archivos.py", RONDAS)
    ventana = correr("ventana/ventana.py", max(RONDAS, SESIONES_MINIMAS), "--solo-llamadas")
    carga = os.getloadavg()

    s = r"\s*:\s*([0-9.]+)"
    nucleo = numero(archivos, r"anclaje zavel-leer.*?" + s + " s")
    abrir = numero(archivos, r"zv_abrir desde la página" + s + " s")
    base64 = numero(archivos, r"anclaje base64.*?" + s + " MB/s")
    leer = numero(archivos, r"zv_leer_bytes desde la página" + s + " MB/s")
    eco = numero(ventana, r"desnuda eco\s+median\s+([0-9.]+)")
    info = numero(ventana, r"zavel zv_info\s+median\s+([0-9.]+)")
    ida = numero(ventana, r"zavel: ratio of medians.*median of paired sessions ([0-9.]+)")
    # The second of each: the bursts come after the round trips.
    ecos = [l for l in ventana if re.search(r"desnuda eco\s+median", l)]
    rafaga_eco = numero(ecos[1:], r"median\s+([0-9.]+)")
    rafaga = numero(ventana, r"zavel zv_huella\s+median\s+([0-9.]+)")
    pares = [l for l in ventana if l.strip().startswith("zavel: ratio of medians")]
    concurrentes = numero(pares[1:], r"median of paired sessions ([0-9.]+)")

    def razon(a, b):
        return a / b if a is not None and b else None

    sesiones = max(RONDAS, SESIONES_MINIMAS)
    print(f"== resumen de la página (medianas; carga al terminar {carga[0]:.1f} {carga[1]:.1f} {carga[2]:.1f})")
    fila("zv_abrir página / zavel-leer", razon(abrir, nucleo), 1.02, True,
         f"({abrir} s / {nucleo} s, {RONDAS} rondas)")
    fila("zv_leer_bytes / base64 -w0 (MB/s)", razon(leer, base64), 0.5, False,
         f"({leer} / {base64} MB/s)")
    fila("ida y vuelta / eco desnudo (pareada)", ida, 1.2, True,
         f"({info} / {eco} ms, {sesiones} sesiones alternas)")
    fila("1.000 simultáneas / eco (pareada)", concurrentes, 1.2, True,
         f"({rafaga} / {rafaga_eco} ms, {sesiones} sesiones alternas)")


if __name__ == "__main__":
    main()
