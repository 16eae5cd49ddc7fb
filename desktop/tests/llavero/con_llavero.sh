#!/bin/sh
# Runs a test program against a Secret Service of its own: a private D-Bus session and
# gnome-keyring with a temporary HOME and XDG folders, so no real keyring is touched.
#   con_llavero.sh abierto       PROGRAM ARGS...  keyring unlocked with a throwaway password
#   con_llavero.sh bloqueado     PROGRAM ARGS...  a keyring made in an earlier session, locked
#   con_llavero.sh sin_coleccion PROGRAM ARGS...  gnome-keyring running, no keyring ever made
#   con_llavero.sh sin_bus       PROGRAM ARGS...  no session bus at all
set -eu
modo=$1
shift
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
mkdir -p "$raiz/home" "$raiz/run" "$raiz/datos" "$raiz/config" "$raiz/cache"
chmod 700 "$raiz/run"
export HOME="$raiz/home" XDG_RUNTIME_DIR="$raiz/run" XDG_DATA_HOME="$raiz/datos" \
  XDG_CONFIG_HOME="$raiz/config" XDG_CACHE_HOME="$raiz/cache"
# No display: nothing may autolaunch a bus or show a prompt.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# Inside a session: start the daemon in the foreground (so its pid is known and it is
# stopped at the end, whatever happens), wait until it owns its bus name, run the program.
# $1 is "unlock" or "locked"; the rest is the program (empty: only make the keyring).
en_sesion='
  if [ "$1" = unlock ]; then
    printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
  else
    gnome-keyring-daemon --foreground --components=secrets >/dev/null </dev/null &
  fi
  llavero=$!
  shift
  n=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true"; do
    n=$((n + 1))
    if [ $n -ge 200 ]; then
      echo "con_llavero.sh: gnome-keyring did not start" >&2
      kill $llavero
      exit 1
    fi
    sleep 0.05
  done
  estado=0
  if [ $# -gt 0 ]; then
    "$@" || estado=$?
  fi
  kill $llavero 2>/dev/null || true
  wait $llavero 2>/dev/null || true
  exit $estado'

set +e
case $modo in
  abierto)
    dbus-run-session -- sh -c "$en_sesion" sh unlock "$@" ;;
  bloqueado)
    dbus-run-session -- sh -c "$en_sesion" sh unlock &&
      dbus-run-session -- sh -c "$en_sesion" sh locked "$@" ;;
  sin_coleccion)
    dbus-run-session -- sh -c "$en_sesion" sh locked "$@" ;;
  sin_bus)
    "$@" ;;
  *)
    echo "con_llavero.sh: unknown mode $modo" >&2
    exit 2 ;;
esac
estado=$?
exit $estado
