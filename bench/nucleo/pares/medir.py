"""Runs one command R times and prints, tab-separated: the name, the median seconds of the work
(the command's line "SEGUNDOS x", else the wall time) and the median peak resident memory in MiB
(GNU time's %M).
Usage: medir.py NAME R -- COMMAND..."""
import statistics
import subprocess
import sys
import time

nombre, repeticiones = sys.argv[1], int(sys.argv[2])
orden = ["/usr/bin/time", "-f", "PICO_KB %M"] + sys.argv[sys.argv.index("--") + 1:]
tiempos, picos = [], []
for _ in range(repeticiones):
    inicio = time.perf_counter()
    proc = subprocess.run(orden, capture_output=True, text=True)
    pared = time.perf_counter() - inicio
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr[-2000:])
        print(f"{nombre}\tFALLO\t-")
        sys.exit(0)
    segundos = pared
    for linea in proc.stdout.splitlines():
        if linea.startswith("SEGUNDOS "):
            segundos = float(linea.split()[1])
    for linea in proc.stderr.splitlines():
        if linea.startswith("PICO_KB "):
            picos.append(int(linea.split()[1]) / 1024)
    tiempos.append(segundos)
print(f"{nombre}\t{statistics.median(tiempos):.3f}\t{statistics.median(picos):.0f}")
