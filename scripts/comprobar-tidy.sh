#!/usr/bin/env bash
# Runs clang-tidy, with the checks in .clang-tidy, over the C++ files changed since the commit
# named in .ci/base-de-tidy (committed or not), and fails on any finding. Needs the ci build
# (its compile_commands.json and generated headers). A changed header is checked through one
# source that includes it; findings in unchanged headers are not reported.
set -euo pipefail
cd "$(dirname "$0")/.."

construccion=build/ci
base=$(grep -v '^#' .ci/base-de-tidy | head -n 1)
if [ ! -f "$construccion/compile_commands.json" ]; then
  echo "comprobar-tidy: no $construccion/compile_commands.json; build the ci preset first" >&2
  exit 1
fi

if git cat-file -e "$base^{commit}" 2>/dev/null && git merge-base --is-ancestor "$base" HEAD; then
  mapfile -t cambiados < <({
    git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.hpp'
    git ls-files --others --exclude-standard -- '*.cpp' '*.hpp'
  } | sort -u)
else
  # A shallow clone, or history that no longer holds the base: everything is checked.
  echo "comprobar-tidy: base $base not in this history; checking every file" >&2
  mapfile -t cambiados < <(git ls-files '*.cpp' '*.hpp')
fi

# The sources the ci build compiles, as paths from the repository's root.
mapfile -t compilados < <(python3 -c '
import json, os, sys
for e in json.load(open(sys.argv[1])):
    print(os.path.relpath(os.path.join(e["directory"], e["file"])))
' "$construccion/compile_commands.json" | sort -u)

fuentes=()
cabeceras=()
for f in "${cambiados[@]}"; do
  case "$f" in
    *.hpp) cabeceras+=("$f") ;;
    *.cpp) if printf '%s\n' "${compilados[@]}" | grep -qxF "$f"; then fuentes+=("$f"); fi ;;
  esac
done

filtro='^$'
if [ ${#cabeceras[@]} -gt 0 ]; then
  # The first source that the build records as including each changed header.
  mapfile -t por_cabecera < <(ninja -C "$construccion" -t deps | awk -v raiz="$(pwd)" -v lista="${cabeceras[*]}" '
    BEGIN { n = split(lista, h, " "); for (i = 1; i <= n; i++) buscada[raiz "/" h[i]] = 1 }
    function desde_la_raiz(p) { sub("^\\.\\./\\.\\./", raiz "/", p); return p }
    /^[^ ]/ { fuente = ""; next }
    fuente == "" { fuente = substr(desde_la_raiz($1), length(raiz) + 2); next }
    { d = desde_la_raiz($1) }
    (d in buscada) && !(d in hallada) { hallada[d] = 1; print fuente }')
  fuentes+=("${por_cabecera[@]}")
  filtro="^$(pwd)/($(printf '%s\n' "${cabeceras[@]}" | sed 's/[.+]/\\&/g' | paste -sd '|'))$"
fi

mapfile -t fuentes < <(printf '%s\n' "${fuentes[@]}" | sed '/^$/d' | sort -u)
echo "comprobar-tidy: ${#fuentes[@]} sources, ${#cabeceras[@]} headers changed since ${base:0:12}"
[ ${#fuentes[@]} -gt 0 ] || exit 0
hilos=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
printf '%s\0' "${fuentes[@]}" |
  xargs -0 -n 1 -P "$hilos" clang-tidy-14 -p "$construccion" --quiet --header-filter="$filtro" \
    2> >(grep -v 'warnings\? \(and [0-9]* errors\? \)\?generated\.$' >&2) || {
  echo "comprobar-tidy: clang-tidy reports the findings above" >&2
  exit 1
}
