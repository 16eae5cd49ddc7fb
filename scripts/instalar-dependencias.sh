#!/usr/bin/env bash
# Installs the Debian 12 packages the shell builds, runs and tests with. Safe to run again.
set -euo pipefail

paquetes=(
  # build
  build-essential cmake ninja-build pkg-config git clang-format
  # checks of changed code
  clang-tidy-14
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libssl-dev libbrotli-dev
  libasio-dev libsecret-1-dev libabsl-dev libcurl4-openssl-dev libsodium-dev
  # build: the program's icons, drawn once and rendered at each size
  librsvg2-bin
  # run time: the desktop opener for addresses and folders
  xdg-utils
  # packaging and its checks: the .deb's dependencies, the desktop entry and metadata
  dpkg-dev desktop-file-utils appstream
  # tests
  x11-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool dbus gnome-keyring webkit2gtk-driver python3 python3-selenium
  python-is-python3 python3-dbus r-base-core curl openssl
  # updater tests: signatures made by the signing tool itself
  minisign
  # dialog tests: reading the dialogs through the accessibility bus, GTK settings
  python3-gi gir1.2-atspi-2.0 at-spi2-core libglib2.0-bin
)

faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
if [ ${#faltan[@]} -eq 0 ]; then
  exit 0
fi
sudo_=""
[ "$(id -u)" -eq 0 ] || sudo_="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo_ apt-get update -qq
$sudo_ apt-get install -y -qq --no-install-recommends "${faltan[@]}"
