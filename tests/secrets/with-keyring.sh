#!/bin/sh
# Runs a command on a session bus of its own with a gnome-keyring of its own, unlocked with
# a test password given on stdin. The keyring's files live in a scratch folder that goes
# away afterwards, so the user's own keyring is never touched.
set -u
scratch=$(mktemp -d)
# gnome-keyring-daemon leaves the session as a daemon of its own and outlives the bus, with
# every descriptor it was given: end it with the scratch folder, found by its environment.
cleanup() {
  for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    [ "$pid" = "$$" ] && continue
    if { tr '\0' '\n' < "$p/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$scratch/run"; then
      kill "$pid" 2>/dev/null
    fi
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
dbus-run-session -- sh -c \
  'printf %s test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' keyring "$@"
status=$?
exit "$status"
