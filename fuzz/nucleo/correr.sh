#!/usr/bin/env bash
# Builds the nucleo harnesses with clang's libFuzzer under ASan+UBSan in build/fuzz and runs
# each for a while (seconds, default 60). New finds land in build/fuzz/hallazgos-*: copy each one
# into corpus/<harness>/ under a name that says what it caught.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
segundos="${1:-60}"
CC=clang CXX=clang++ cmake -S "$raiz" -B "$raiz/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZAVEL_CON_LIBFUZZER=ON -DZAVEL_PRUEBAS=OFF -DZAVEL_MEDICIONES=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$raiz/build/fuzz" -j4 --target fuzz_lector fuzz_numero
for arnes in lector numero; do
  trabajo="$raiz/build/fuzz/corpus-$arnes"
  mkdir -p "$trabajo" "$raiz/build/fuzz/hallazgos-$arnes"
  "$raiz/build/fuzz/fuzz/nucleo/fuzz_$arnes" -max_total_time="$segundos" -max_len=4096 \
    -artifact_prefix="$raiz/build/fuzz/hallazgos-$arnes/" "$trabajo" "$raiz/fuzz/nucleo/corpus/$arnes"
done
