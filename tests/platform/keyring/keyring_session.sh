#!/bin/sh
# Runs a test program on a session bus of its own, with an unlocked desktop keyring whose files
# live in a scratch home: the user's own bus and keyring are never touched. When the bus or the
# keyring daemon cannot start here, TESSEL_KEYRING_MISSING tells the program why.
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
unset DBUS_SESSION_BUS_ADDRESS
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  TESSEL_KEYRING_MISSING="dbus-run-session or gnome-keyring-daemon is not installed" "$@"
  exit $?
fi
dbus-run-session -- sh -c '
  export TESSEL_KEYRING_SESSION=1
  # An empty line unlocks (and creates) the scratch login keyring.
  if ! printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
    export TESSEL_KEYRING_MISSING="gnome-keyring-daemon did not start"
  fi
  exec "$@"' sh "$@"
