#!/bin/sh
# Runs a command on a session bus of its own with a gnome-keyring of its own, unlocked with
# a test password given on stdin. The keyring's files live in a scratch folder that goes
# away afterwards, so the user's own keyring is never touched.
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
dbus-run-session -- sh -c \
  'printf %s test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' keyring "$@"
