#!/usr/bin/env bash
# Installs what is missing, checks the C++ formatting, builds, runs clang-tidy on the C++ code
# changed since .ci/base-de-tidy, and runs every test: the optimised build first (its Debian
# package installed through apt and removed again), then the unit tests again (only their
# programs are built) under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar-dependencias.sh
bash scripts/comprobar-formato.sh
cmake --preset ci
cmake --build --preset ci
bash scripts/comprobar-tidy.sh
# The package test installs the .deb with apt (skipped where the package is already installed).
ZAVEL_INSTALAR_PAQUETE=1 ctest --preset ci
cmake --preset sanitize
cmake --build --preset sanitize --target pruebas_unitarias
ctest --preset sanitize
