#!/usr/bin/env bash
# Runs clang-tidy, with the checks in .clang-tidy, over the C++ code changed since the commit
# named in .ci/base-de-tidy (committed or not), and fails on any finding. Needs the ci build (its
# compile_commands.json, its record of included headers and its generated headers). Each changed
# source is checked, and each changed header through one source that includes it; findings are
# reported on the lines the change added or altered, so code it did not touch never fails it.
set -euo pipefail
cd "$(dirname "$0")/.."

construccion=build/ci
if [ ! -f "$construccion/compile_commands.json" ]; then
  echo "comprobar-tidy: no $construccion/compile_commands.json; build the ci preset first" >&2
  exit 1
fi
base=$(grep -v '^#' .ci/base-de-tidy | head -n 1)
tiene_base() {
  git cat-file -e "$base^{commit}" 2>/dev/null && git merge-base --is-ancestor "$base" HEAD
}
# A shallow clone fetches the rest of its history first, where its origin can still give it.
if ! tiene_base && [ "$(git rev-parse --is-shallow-repository)" = true ]; then
  git fetch --quiet --unshallow 2>/dev/null || true
fi
if ! tiene_base; then
  # A shallow clone, or history that no longer holds the base: every line of every file counts.
  echo "comprobar-tidy: base $base not in this history; checking every file" >&2
  base=""
fi

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
ninja -C "$construccion" -t deps >"$trabajo/deps"

# Writes the sources to check (NUL-separated), the changed lines as clang-tidy's line filter, and
# a header filter naming the changed headers.
python3 - "$base" "$construccion" "$trabajo" <<'PY'
import json, os, re, subprocess, sys

base, construccion, trabajo = sys.argv[1:4]
raiz = os.getcwd()

def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True, text=True).stdout

if base:
    cambiados = git("diff", "--name-only", "--diff-filter=d", base, "--", "*.cpp", "*.hpp").split()
    nuevos = git("ls-files", "--others", "--exclude-standard", "--", "*.cpp", "*.hpp").split()
else:
    cambiados, nuevos = git("ls-files", "--", "*.cpp", "*.hpp").split(), []

# Lines added or altered per file; None means the whole file.
lineas = {f: None for f in nuevos}
if base and cambiados:
    actual = None
    for l in git("diff", "-U0", "--no-color", base, "--", *cambiados).splitlines():
        if l.startswith("+++ "):
            actual = l[6:] if l.startswith("+++ b/") else None
        elif l.startswith("@@") and actual:
            m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", l)
            desde, cuantas = int(m.group(1)), int(m.group(2) or 1)
            if cuantas:
                lineas.setdefault(actual, []).append([desde, desde + cuantas - 1])
else:
    lineas.update({f: None for f in cambiados})

compilados = set()
for e in json.load(open(os.path.join(construccion, "compile_commands.json"))):
    compilados.add(os.path.relpath(os.path.join(e["directory"], e["file"]), raiz))

fuentes = {f for f in lineas if f.endswith(".cpp") and f in compilados}
cabeceras = {f for f in lineas if f.endswith(".hpp")}

# The build's record of headers: an object's line, then its source, then what it included.
def desde_la_raiz(p):
    return os.path.relpath(os.path.normpath(os.path.join(construccion, p)), raiz)

fuente, hallada = None, set()
for l in open(os.path.join(trabajo, "deps")):
    if not l.startswith(" "):
        fuente = None
    elif fuente is None:
        fuente = desde_la_raiz(l.strip())
    else:
        d = desde_la_raiz(l.strip())
        if d in cabeceras and d not in hallada:
            hallada.add(d)
            fuentes.add(fuente)

filtro = [{"name": f} if r is None else {"name": f, "lines": r} for f, r in sorted(lineas.items())]
with open(os.path.join(trabajo, "lineas.json"), "w") as s:
    json.dump(filtro, s)
with open(os.path.join(trabajo, "cabeceras"), "w") as s:
    nombres = "|".join(re.escape(os.path.join(raiz, f)) for f in sorted(cabeceras))
    s.write(f"^({nombres})$" if nombres else "^$")
with open(os.path.join(trabajo, "fuentes"), "w") as s:
    s.write("".join(f + "\0" for f in sorted(fuentes)))
print(f"comprobar-tidy: {len(fuentes)} sources for {len(lineas)} changed files"
      + (f" since {base[:12]}" if base else ""))
PY

[ -s "$trabajo/fuentes" ] || exit 0
hilos=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
xargs -0 -n 1 -P "$hilos" -a "$trabajo/fuentes" clang-tidy-14 -p "$construccion" --quiet \
  --header-filter="$(cat "$trabajo/cabeceras")" --line-filter="$(cat "$trabajo/lineas.json")" \
  2> >(grep -v 'warnings\? \(and [0-9]* errors\? \)\?generated\.$' >&2) || {
  echo "comprobar-tidy: clang-tidy reports the findings above" >&2
  exit 1
}
