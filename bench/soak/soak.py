"""Soak: mixed page work on the real program for a while, then a burst of concurrent calls,
and what the program's process holds meanwhile (figures only):

  xvfb-run -a -s "-screen 0 2560x1600x24" dbus-run-session -- \\
      /usr/bin/python3 bench/soak/soak.py build/ci [seconds] [burst]

Needs the test build (its drag source grants the files). The loop (tests/e2e/carga_mixta.py):
zv_abrir of a 20 MB CSV at the default sample, zv_leer_bytes of 1 MiB, a tiny Python script
through zv_correr, zv_proyecto_escribir and zv_proyecto_leer. RSS, threads and descriptors are
sampled every 10 s; then the mean of each third, the figures 30 s after the work stops, and
the same 30 s after a burst of concurrent mixed calls. Data go to build/datos-bench.
Goals: last third within 15% of the first, peak under 600 MB, 30 s after the loop within 25%
of before; 30 s after the burst RSS within 20%, threads within +4, descriptors within +16.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONSTRUCCION = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/ci")
SEGUNDOS = float(sys.argv[2]) if len(sys.argv) > 2 else 300
RAFAGA = int(sys.argv[3]) if len(sys.argv) > 3 else 10_000
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))
import construccion  # noqa: E402

construccion.usar(CONSTRUCCION)

from carga_mixta import Carga, Muestreo  # noqa: E402

REPOSO = 30


def linea(nombre, m):
    return f"  {nombre:<34} RSS {m[0]:7.1f} MB  hilos {m[1]:5.1f}  descriptores {m[2]:5.1f}"


def razon(a, b):
    return f"{(a / b - 1) * 100:+.1f}%"


def main():
    casa = tempfile.mkdtemp(prefix="zavel-soak-")
    for var, sub in (("HOME", ""), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_CONFIG_HOME", ".config")):
        os.makedirs(os.path.join(casa, sub), exist_ok=True)
        os.environ[var] = os.path.join(casa, sub)
    print(f"== carga al empezar: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")
    carga = Carga(os.path.join(RAIZ, "build", "datos-bench", "soak"))
    try:
        p = carga.proceso
        time.sleep(5)
        antes = p.muestra()
        print(linea("antes del trabajo", antes))
        print(f"== bucle de {SEGUNDOS:.0f} s (muestras cada 10 s)")
        t0 = time.monotonic()
        with Muestreo(p) as m:
            carga.bucle(SEGUNDOS)
        dur = time.monotonic() - t0
        print(f"  {carga.rondas} rondas en {dur:.0f} s ({dur / max(carga.rondas, 1) * 1000:.0f} ms por ronda)")
        tercios = m.tercios()
        for i, t in enumerate(tercios):
            print(linea(f"media del tercio {i + 1}", t))
        pico = max(x[0] for x in m.muestras)
        print(f"  último tercio / primero: {razon(tercios[2][0], tercios[0][0])} (objetivo ±15%); "
              f"pico de las muestras {pico:.0f} MB, VmHWM {p.pico_mb():.0f} MB (objetivo < 600 MB)")
        time.sleep(REPOSO)
        tras = p.muestra()
        print(linea(f"{REPOSO} s tras el bucle", tras))
        print(f"  frente a antes: RSS {razon(tras[0], antes[0])} (objetivo ±25%)")

        print(f"== ráfaga de {RAFAGA} llamadas concurrentes mixtas")
        base = p.muestra()
        print(linea("antes de la ráfaga", base))
        hechas, fallos, seg = carga.rafaga(RAFAGA)
        print(f"  {hechas} resueltas en {seg:.1f} s; rechazos: {fallos or 'ninguno'}")
        print(linea("al terminar", p.muestra()))
        time.sleep(REPOSO)
        fin = p.muestra()
        print(linea(f"{REPOSO} s tras la ráfaga", fin))
        print(f"  frente a antes de la ráfaga: RSS {razon(fin[0], base[0])} (objetivo ±20%), "
              f"hilos {fin[1] - base[1]:+d} (≤ +4), descriptores {fin[2] - base[2]:+d} (≤ +16)")
        print(f"  frente al arranque: RSS {razon(fin[0], antes[0])}")
    finally:
        carga.cerrar()
        shutil.rmtree(casa, ignore_errors=True)
    print(f"== carga al terminar: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")


if __name__ == "__main__":
    main()
