#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build first (with the
# package installed and removed through apt), then the unit tests again (only their programs are built) under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar-dependencias.sh
cmake --preset ci
cmake --build --preset ci
# CI runs on a throwaway machine, so the Debian package is also installed there with apt (and
# removed again) to check that it installs and starts.
ZAVEL_INSTALAR_PAQUETE=1 ctest --preset ci
cmake --preset sanitize
cmake --build --preset sanitize --target pruebas_unitarias
ctest --preset sanitize
