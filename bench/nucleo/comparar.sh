#!/usr/bin/env bash
# Whole-reading benchmark of the native data library beside the tools a user would otherwise reach
# for, on the same files in the same run. Prints figures only.
#   bench/nucleo/comparar.sh [R] [--todos]
# R rounds (default 5); in each round every program runs once, the first one changing from round
# to round: the opening of 1 GiB, of 100 MiB and of 4 GiB (its peak memory), DuckDB's SUMMARIZE
# of 1 GiB on all threads and on one, DuckDB's exact count(distinct) of every column, Polars'
# read + describe + n_unique on all threads, and `openssl speed` SHA-256 as the anchor of the
# fingerprint pass. Then medians, ratios and the goals. With ZAVEL_BENCH_ANTES naming another
# build of bench_nucleo_lectura (an earlier commit's), its openings of 1 GiB and 100 MiB join the
# rounds as `antes-*`, for a before and after in one run. --todos also runs Polars on one thread,
# pandas and data.table, one after another. Last, every bench/puente/*.py runs with R: the page's
# own figures beside their anchors and goals (pagina.py starts Xvfb and a D-Bus session itself). Data go to build/datos-bench, peers' npm packages to build/bench-npm;
# nothing is committed.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
repeticiones="${1:-5}"
todos=0
[ "${2:-}" = "--todos" ] && todos=1
datos="$raiz/build/datos-bench"
npm_dir="$raiz/build/bench-npm"
pares="$raiz/bench/nucleo/pares"
mkdir -p "$datos"

generador="${ZAVEL_GEN_CSV:-}"
for c in "$raiz/../shared/bench/gen_csv.py" "$raiz/../../shared/bench/gen_csv.py"; do
  [ -z "$generador" ] && [ -f "$c" ] && generador="$c"
done
[ -n "$generador" ] || { echo "gen_csv.py no encontrado (ZAVEL_GEN_CSV)"; exit 1; }
generar() {  # kind size file
  [ -f "$datos/$3" ] || python3 "$generador" "$1" --size "$2" --out "$datos/$3" --seed 1 --jobs 4 >/dev/null
}
generar mixto 1GiB mixto-1g.csv
generar mixto 100MiB mixto-100m.csv
if [ ! -f "$datos/mixto-4g.csv" ]; then
  # The 1 GiB file four times, header once: the generator needs over an hour for 4 GiB on a
  # shared machine, and what the memory depends on (the sample, the distinct sets reaching
  # their cap, the batches in flight) is the same.
  { cat "$datos/mixto-1g.csv"; for _ in 1 2 3; do tail -n +2 "$datos/mixto-1g.csv"; done; } \
    > "$datos/mixto-4g.csv"
fi

# Peers: Debian packages for pandas and data.table, npm packages for DuckDB and Polars.
faltan=()
peers_deb=(time)
[ "$todos" = 1 ] && peers_deb+=(python3-pandas r-cran-data.table)
for p in "${peers_deb[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  sudo_=""; [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${faltan[@]}" >/dev/null
fi
# The platform binary of Polars is an optional dependency that npm may skip: name it.
paquetes=(@duckdb/node-api nodejs-polars nodejs-polars-linux-x64-gnu)
faltan_npm=0
for p in "${paquetes[@]}"; do [ -d "$npm_dir/node_modules/$p" ] || faltan_npm=1; done
if [ "$faltan_npm" = 1 ]; then
  mkdir -p "$npm_dir"
  (cd "$npm_dir" && [ -f package.json ] || echo '{"private":true,"type":"module"}' > package.json)
  npm install --prefix "$npm_dir" --no-audit --no-fund --silent "${paquetes[@]}" >/dev/null
fi
cp "$pares/duckdb.mjs" "$pares/polars.mjs" "$npm_dir/"

cmake -S "$raiz" -B "$raiz/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVEL_PRUEBAS=OFF \
  -DZAVEL_ARNESES_DE_FUZZ=OFF >/dev/null
cmake --build "$raiz/build/bench" -j4 --target bench_nucleo_lectura >/dev/null
bench="$raiz/build/bench/bench/nucleo/bench_nucleo_lectura"
hilos="$(nproc)"

echo "== máquina: $(nproc) hilos, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
echo "== archivos: $(stat -c %s "$datos/mixto-1g.csv") y $(stat -c %s "$datos/mixto-100m.csv") bytes; $repeticiones rondas"
echo "== carga al empezar: $(uptime)"
cat "$datos/mixto-100m.csv" "$datos/mixto-1g.csv" > /dev/null  # warm the page cache for everyone alike
py=/usr/bin/python3
# One reading per process: the peak is that of one opening.
programas=(
  "zavel-1g=$bench $datos/mixto-1g.csv --repeticiones 1"
  "zavel-100m=$bench $datos/mixto-100m.csv --repeticiones 1"
  "zavel-4g=$bench $datos/mixto-4g.csv --repeticiones 1"
  "duckdb-${hilos}hilos=node $npm_dir/duckdb.mjs $datos/mixto-1g.csv $hilos"
  "duckdb-1hilo=node $npm_dir/duckdb.mjs $datos/mixto-1g.csv 1"
  "duckdb-distintos=node $npm_dir/duckdb.mjs $datos/mixto-1g.csv $hilos distintos"
  "polars-${hilos}hilos=env ZAVEL_NPM=$npm_dir POLARS_MAX_THREADS=$hilos node $npm_dir/polars.mjs $datos/mixto-1g.csv"
  "openssl-sha256=sh $pares/openssl_sha256.sh"
)
razones=(
  "zavel-1g:s/duckdb-${hilos}hilos:s<=0.6"
  "zavel-1g:s/duckdb-1hilo:s<=0.25"
  "zavel-1g:s/polars-${hilos}hilos:s"
  "zavel-1g:s/duckdb-distintos:s"
  "zavel-100m:s/zavel-1g:s<=0.15"
  "zavel-1g:huella_MBs/openssl-sha256:MBs>=0.95"
  "zavel-1g:pico_MiB<=256"
  "zavel-4g:pico_MiB<=256"
  "zavel-4g:pico_MiB/zavel-1g:pico_MiB<=1.05"
)
if [ -n "${ZAVEL_BENCH_ANTES:-}" ]; then
  programas+=("antes-1g=$ZAVEL_BENCH_ANTES $datos/mixto-1g.csv --repeticiones 1"
              "antes-100m=$ZAVEL_BENCH_ANTES $datos/mixto-100m.csv --repeticiones 1")
  razones+=("zavel-1g:s/antes-1g:s" "zavel-100m:s/antes-100m:s" "antes-1g:s/duckdb-${hilos}hilos:s"
            "antes-100m:s/antes-1g:s" "antes-1g:pico_MiB")
fi
"$py" "$pares/rondas.py" "$repeticiones" "${programas[@]}" -- "${razones[@]}"
echo "== carga al terminar: $(uptime)"

if [ "$todos" = 1 ]; then
  archivo="$datos/mixto-1g.csv"
  echo "== otros pares, uno tras otro (segundos del trabajo, pico MiB)"
  ZAVEL_NPM="$npm_dir" POLARS_MAX_THREADS=1 "$py" "$pares/medir.py" "polars-1hilo" "$repeticiones" -- node "$npm_dir/polars.mjs" "$archivo"
  "$py" "$pares/medir.py" "pandas" "$repeticiones" -- "$py" "$pares/pandas_resumen.py" "$archivo"
  "$py" "$pares/medir.py" "datatable-1hilo" "$repeticiones" -- Rscript "$pares/datatable.R" "$archivo" 1
  "$py" "$pares/medir.py" "datatable-${hilos}hilos" "$repeticiones" -- Rscript "$pares/datatable.R" "$archivo" "$hilos"
fi

# The page's own figures, when their scripts are there.
for guion in "$raiz"/bench/puente/*.py; do
  [ -f "$guion" ] || continue
  echo "== $(basename "$guion")"
  "$py" "$guion" "$repeticiones"
done
