#!/usr/bin/env bash
# Whole-reading benchmark of the native data library beside the tools a user would otherwise reach
# for, on the same file in the same run. Prints figures only (medians of R runs).
#   bench/nucleo/comparar.sh [R] [--4g]
# Data go to build/datos-bench, peers' npm packages to build/bench-npm; nothing is committed.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
repeticiones="${1:-3}"
con_4g=0
[ "${2:-}" = "--4g" ] && con_4g=1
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
if [ "$con_4g" = 1 ] && [ ! -f "$datos/mixto-4g.csv" ]; then
  # The 1 GiB file four times, header once: the generator needs over an hour for 4 GiB on a
  # shared machine, and what the memory depends on (the sample, the distinct sets reaching
  # their cap, the batches in flight) is the same.
  { cat "$datos/mixto-1g.csv"; for _ in 1 2 3; do tail -n +2 "$datos/mixto-1g.csv"; done; } \
    > "$datos/mixto-4g.csv"
fi

# Peers: Debian packages for pandas and data.table, npm packages for DuckDB and Polars.
faltan=()
for p in python3-pandas r-cran-data.table time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  sudo_=""; [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${faltan[@]}" >/dev/null
fi
if [ ! -d "$npm_dir/node_modules/@duckdb/node-api" ] || [ ! -d "$npm_dir/node_modules/nodejs-polars" ]; then
  mkdir -p "$npm_dir"
  (cd "$npm_dir" && [ -f package.json ] || echo '{"private":true,"type":"module"}' > package.json)
  # The platform binary of Polars is an optional dependency that npm may skip: name it.
  npm install --prefix "$npm_dir" --no-audit --no-fund --silent @duckdb/node-api nodejs-polars \
    nodejs-polars-linux-x64-gnu >/dev/null
fi
cp "$pares/duckdb.mjs" "$pares/polars.mjs" "$npm_dir/"

cmake -S "$raiz" -B "$raiz/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVEL_PRUEBAS=OFF \
  -DZAVEL_FUZZ=OFF >/dev/null
cmake --build "$raiz/build/bench" -j4 --target bench_nucleo_lectura >/dev/null
bench="$raiz/build/bench/bench/nucleo/bench_nucleo_lectura"
hilos="$(nproc)"
archivo="$datos/mixto-1g.csv"
cat "$archivo" > /dev/null  # warm the page cache for everyone alike

echo "== máquina: $(nproc) hilos, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
echo "== archivo: $archivo ($(stat -c %s "$archivo") bytes), $repeticiones corridas, medianas"
anclaje="$(openssl speed -evp sha256 -bytes 262144 -seconds 3 2>/dev/null | awk '/^sha256/ {print $NF}' | tr -d k)"
echo "anclaje openssl speed -evp sha256 -bytes 262144: $(awk -v k="$anclaje" 'BEGIN{printf "%.0f", k/1000}') MB/s"
echo "== zavel, perfil en el hilo de lectura (un hilo)"
"$bench" "$archivo" --repeticiones "$repeticiones" --hilos 0
echo "== zavel, hilos de perfil por omisión"
"$bench" "$archivo" --repeticiones "$repeticiones"
if [ "$con_4g" = 1 ]; then
  # One reading per process, so the peak is that of one reading (repeated readings in one process
  # leave the allocator's per-thread arenas behind).
  echo "== memoria: una lectura por proceso, el mismo tope de muestra, 1 GiB y 4 GiB"
  for f in mixto-1g.csv mixto-4g.csv; do
    "$bench" "$datos/$f" --repeticiones 1 | grep MEDIANAS
  done
fi

echo "== pares (segundos del trabajo, pico MiB)"
py=/usr/bin/python3
"$py" "$pares/medir.py" "duckdb-1hilo" "$repeticiones" -- node "$npm_dir/duckdb.mjs" "$archivo" 1
"$py" "$pares/medir.py" "duckdb-${hilos}hilos" "$repeticiones" -- node "$npm_dir/duckdb.mjs" "$archivo" "$hilos"
ZAVEL_NPM="$npm_dir" POLARS_MAX_THREADS=1 "$py" "$pares/medir.py" "polars-1hilo" "$repeticiones" -- node "$npm_dir/polars.mjs" "$archivo"
ZAVEL_NPM="$npm_dir" POLARS_MAX_THREADS="$hilos" "$py" "$pares/medir.py" "polars-${hilos}hilos" "$repeticiones" -- node "$npm_dir/polars.mjs" "$archivo"
"$py" "$pares/medir.py" "pandas" "$repeticiones" -- "$py" "$pares/pandas_resumen.py" "$archivo"
"$py" "$pares/medir.py" "datatable-1hilo" "$repeticiones" -- Rscript "$pares/datatable.R" "$archivo" 1
"$py" "$pares/medir.py" "datatable-${hilos}hilos" "$repeticiones" -- Rscript "$pares/datatable.R" "$archivo" "$hilos"
