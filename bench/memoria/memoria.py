"""Large replies in flight: concurrent zv_leer_bytes of one granted 256 MiB file from the page,
on the real program; every call must answer, and the program's peak memory is printed
(figures only):

  xvfb-run -a -s "-screen 0 2560x1600x24" dbus-run-session -- \\
      /usr/bin/python3 bench/memoria/memoria.py build/ci [calls] [rounds]

Needs the test build (its drag source grants the file). The file is sparse (no disk), made in
a temporary folder. Prints, per round, the time from the first call to the last answer and the
program's peak RSS (VmHWM) since start; then the medians. Goal: peak under 2 GiB.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONSTRUCCION = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/ci")
LLAMADAS = int(sys.argv[2]) if len(sys.argv) > 2 else 6
RONDAS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))
import construccion  # noqa: E402

construccion.usar(CONSTRUCCION)

from carga_mixta import Proceso  # noqa: E402
from comun import abrir_sesion, soltar  # noqa: E402

TAM = 256 * 2**20


def main():
    casa = tempfile.mkdtemp(prefix="zavel-memoria-")
    for var, sub in (("HOME", ""), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_CONFIG_HOME", ".config")):
        os.makedirs(os.path.join(casa, sub), exist_ok=True)
        os.environ[var] = os.path.join(casa, sub)
    grande = os.path.join(casa, "disperso-256m.bin")
    with open(grande, "wb") as f:
        f.truncate(TAM)
    print(f"== carga: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")
    print(f"== {LLAMADAS} zv_leer_bytes concurrentes de {TAM} bytes (disperso), {RONDAS} rondas")
    d = abrir_sesion()
    try:
        d.set_script_timeout(1800)
        ruta = soltar(d, [grande])["paths"][0]
        p = Proceso(d)
        print(f"  al empezar: RSS {p.muestra()[0]:.0f} MB, pico {p.pico_mb():.0f} MB")
        tiempos, picos = [], []
        for i in range(RONDAS):
            r = d.execute_async_script(
                "const hecho = arguments[arguments.length - 1];"
                "const [ruta, n] = [arguments[0], arguments[1]];"
                "const t0 = performance.now();"
                "Promise.allSettled(Array.from({length: n}, () =>"
                "  window.__MARCO__.invoke('zv_leer_bytes', {ruta}).then(r => r.base64.length)))"
                ".then(rs => hecho([rs.map(x => x.status === 'fulfilled' ? x.value"
                "                              : 'error: ' + String(x.reason)),"
                "                   (performance.now() - t0) / 1000]));", ruta, LLAMADAS)
            largos, seg = r
            esperado = 4 * ((TAM + 2) // 3)
            respondidas = sum(1 for x in largos if x == esperado)
            tiempos.append(seg)
            picos.append(p.pico_mb())
            print(f"  ronda {i + 1}: {respondidas}/{LLAMADAS} respondidas en {seg:.1f} s; "
                  f"pico del programa {picos[-1]:.0f} MB; RSS ahora {p.muestra()[0]:.0f} MB")
            if respondidas != LLAMADAS:
                print(f"  respuestas inesperadas: {[x for x in largos if x != esperado][:3]}")
        print(f"  mediana: {statistics.median(tiempos):.1f} s, "
              f"{LLAMADAS * TAM / 1e6 / statistics.median(tiempos):.0f} MB/s; "
              f"pico {max(picos):.0f} MB (objetivo < 2048 MB)")
    finally:
        d.quit()
        shutil.rmtree(casa, ignore_errors=True)


if __name__ == "__main__":
    main()
