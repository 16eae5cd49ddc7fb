"""Runs several programs round by round, the first one changing from round to round, and prints
for each its median figures and, for each pair asked for, the ratio of the medians and the median
of the ratios within each round (which the machine's drifting load disturbs least). The load
average (1 min) is read before every run and printed beside every figure.

Usage: rondas.py R PROGRAM... -- RATIO...
  PROGRAM  name=command line (split like a shell would; no shell runs it)
  RATIO    name:field/name:field[<=goal|>=goal], or name:field[<=goal|>=goal] for a figure
           held against a bound of its own (its median)
A program's figures: `s` (the seconds the program prints as "SEGUNDOS x", else the wall time
from its start to its end),
`pico_MiB` (peak resident MiB, from the kernel's accounting of the child) and any "CLAVE=valor"
numbers it prints on a line starting with "MEDIANAS " or "CIFRAS ".
"""
import os
import re
import shlex
import statistics
import subprocess
import sys
import time


def correr(orden):
    carga = os.getloadavg()[0]
    inicio = time.perf_counter()
    proc = subprocess.run(orden, capture_output=True, text=True)
    pared = time.perf_counter() - inicio
    salida = proc.stdout
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr[-2000:])
        raise SystemExit(f"falló: {' '.join(orden)}")
    cifras = {"s": pared, "carga": carga}
    for linea in salida.splitlines():
        if linea.startswith("SEGUNDOS "):
            cifras["s"] = float(linea.split()[1])
        if linea.startswith(("MEDIANAS ", "CIFRAS ")):
            for clave, valor in re.findall(r"(\w+)=([-0-9.]+)", linea):
                cifras[clave] = float(valor)
    return cifras


def main():
    argumentos = sys.argv[1:]
    rondas = int(argumentos[0])
    corte = argumentos.index("--")
    programas = []
    for p in argumentos[1:corte]:
        nombre, linea = p.split("=", 1)
        programas.append((nombre, shlex.split(linea)))
    razones = argumentos[corte + 1:]

    figuras = {nombre: [] for nombre, _ in programas}
    for r in range(rondas):
        orden = programas[r % len(programas):] + programas[:r % len(programas)]
        for nombre, linea in orden:
            # The peak of a child: measured by the child itself when it prints `pico_MiB`, else
            # by the kernel through a wrapper that waits for it alone.
            c = correr(["/usr/bin/env", "python3", "-c", PICO, *linea])
            figuras[nombre].append(c)
            extra = " ".join(f"{k}={v:g}" for k, v in c.items() if k not in ("s", "carga"))
            print(f"ronda {r + 1} {nombre}: {c['s']:.3f} s {extra} (carga {c['carga']:.1f})",
                  flush=True)

    print(f"\n== medianas de {rondas} rondas (carga 1 min de cada corrida entre paréntesis)")
    for nombre, _ in programas:
        lista = figuras[nombre]
        claves = [k for k in lista[0] if k != "carga"]
        partes = [f"{k}={statistics.median(x[k] for x in lista):g}" for k in claves]
        cargas = ",".join(f"{x['carga']:.1f}" for x in lista)
        print(f"{nombre:24s} " + " ".join(partes) + f" (carga {cargas})")

    if razones:
        print("\n== razones (mediana de las razones por ronda; razón de las medianas)")
    for razon in razones:
        meta = re.search(r"(<=|>=)([0-9.]+)$", razon)
        cuerpo = razon[:meta.start()] if meta else razon
        if "/" in cuerpo:
            (a, ca), (b, cb) = (x.split(":") for x in cuerpo.split("/"))
            por_ronda = [x[ca] / y[cb] for x, y in zip(figuras[a], figuras[b])]
            de_medianas = (statistics.median(x[ca] for x in figuras[a]) /
                           statistics.median(y[cb] for y in figuras[b]))
            m = statistics.median(por_ronda)
        else:
            a, ca = cuerpo.split(":")
            m = de_medianas = statistics.median(x[ca] for x in figuras[a])
        veredicto = ""
        if meta:
            meta_valor = float(meta.group(2))
            cumple = m <= meta_valor if meta.group(1) == "<=" else m >= meta_valor
            veredicto = f"  meta {meta.group(1)} {meta_valor:g}: {'sí' if cumple else 'no'}"
        print(f"{cuerpo:48s} {m:.3f}; {de_medianas:.3f}{veredicto}")


# Runs the command and prints its peak resident memory in MiB as a figure, unless the command
# printed its own. Its output passes through.
PICO = r"""
import os, re, subprocess, sys, time
inicio = time.perf_counter()
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, text=True)
salida = p.stdout.read()
_, estado, uso = os.wait4(p.pid, 0)
pared = time.perf_counter() - inicio
sys.stdout.write(salida)
if "SEGUNDOS " not in salida:
    print(f"SEGUNDOS {pared:.4f}")
if "pico_MiB=" not in salida:
    print(f"CIFRAS pico_MiB={uso.ru_maxrss / 1024:.1f}")
sys.exit(os.waitstatus_to_exitcode(estado))
"""

if __name__ == "__main__":
    main()
