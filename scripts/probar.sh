#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build first, then the
# unit tests again (only their programs are built) under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar-dependencias.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
cmake --preset sanitize
cmake --build --preset sanitize --target pruebas_unitarias
ctest --preset sanitize
