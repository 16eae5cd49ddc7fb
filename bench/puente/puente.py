"""Large replies from the page, figures only: zv_leer_bytes of one granted 100 MiB file, from
the call to the resolved promise, beside `base64 -w0` of the same file in the same run.

  xvfb-run -a -s "-screen 0 2560x1600x24" dbus-run-session -- \\
      /usr/bin/python3 bench/puente/puente.py build/ci [rounds] [MiB]

Needs the test build (its drag source grants the file). The file holds random bytes, made in a
temporary folder. Each round times one call from the page and one `base64 -w0 file > /dev/null`,
which goes first alternating from round to round; then the medians and their ratio.
Goal: the page's throughput at least half of base64's.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONSTRUCCION = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/ci")
RONDAS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
TAM = (int(sys.argv[3]) if len(sys.argv) > 3 else 100) * 2**20
os.environ["ZAVEL"] = os.path.join(CONSTRUCCION, "desktop", "zavel")
os.environ.setdefault("ORIGEN_DE_ARRASTRE",
                      os.path.join(CONSTRUCCION, "tests", "e2e", "origen_de_arrastre"))
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))

from comun import abrir_sesion, soltar  # noqa: E402

LEER = ("const hecho = arguments[arguments.length - 1];"
        "const t0 = performance.now();"
        "window.__MARCO__.invoke('zv_leer_bytes', {ruta: arguments[0]})"
        ".then(r => hecho([r.base64.length, (performance.now() - t0) / 1000]),"
        "      e => hecho(['error: ' + String(e), 0]));")


def base64_w0(ruta):
    t0 = time.perf_counter()
    with open(os.devnull, "wb") as nulo:
        subprocess.run(["base64", "-w0", ruta], stdout=nulo, check=True)
    return time.perf_counter() - t0


def main():
    casa = tempfile.mkdtemp(prefix="zavel-puente-")
    for var, sub in (("HOME", ""), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_CONFIG_HOME", ".config")):
        os.makedirs(os.path.join(casa, sub), exist_ok=True)
        os.environ[var] = os.path.join(casa, sub)
    ruta = os.path.join(casa, "datos.bin")
    with open(ruta, "wb") as f:
        for _ in range(TAM // 2**20):
            f.write(os.urandom(2**20))
    print(f"== carga: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")
    print(f"== zv_leer_bytes de {TAM} bytes desde la página frente a base64 -w0, {RONDAS} rondas")
    d = abrir_sesion()
    try:
        d.set_script_timeout(600)
        concedida = soltar(d, [ruta])["paths"][0]
        esperado = 4 * ((TAM + 2) // 3)
        d.execute_async_script(LEER, concedida)  # warm-up
        pagina, b64 = [], []
        for i in range(RONDAS):
            pasos = [("b64", lambda: base64_w0(ruta)), ("pagina", lambda: leer(d, concedida, esperado))]
            if i % 2:
                pasos.reverse()
            medidas = {n: f() for n, f in pasos}
            pagina.append(medidas["pagina"])
            b64.append(medidas["b64"])
            print(f"  ronda {i + 1}: página {medidas['pagina']:.3f} s "
                  f"({TAM / 1e6 / medidas['pagina']:.0f} MB/s), base64 -w0 {medidas['b64']:.3f} s "
                  f"({TAM / 1e6 / medidas['b64']:.0f} MB/s)")
        mp, mb = statistics.median(pagina), statistics.median(b64)
        print(f"  medianas: página {mp:.3f} s ({TAM / 1e6 / mp:.0f} MB/s), base64 -w0 {mb:.3f} s "
              f"({TAM / 1e6 / mb:.0f} MB/s); página/base64 en caudal {mb / mp:.2f}× (objetivo ≥ 0.5×)")
    finally:
        d.quit()
        shutil.rmtree(casa, ignore_errors=True)


def leer(d, ruta, esperado):
    largo, seg = d.execute_async_script(LEER, ruta)
    if largo != esperado:
        raise SystemExit(f"respuesta inesperada: {largo}")
    return seg


if __name__ == "__main__":
    main()
