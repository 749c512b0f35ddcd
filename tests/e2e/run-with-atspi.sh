#!/usr/bin/env bash
# Runs a Python AT-SPI script against the installed-layout QuilloPRJ: `cmake --install` of the
# build into a throw-away prefix, a private session bus with the accessibility bus on it, an
# Xvfb of its own and a fresh home; the program starts with Qt's accessibility always on.
# usage: run-with-atspi.sh BUILD_DIR SCRIPT.py
set -euo pipefail
build=$1
script=$2
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cmake --install "$build" --prefix "$work/usr" >/dev/null
export HOME=$work/home XDG_RUNTIME_DIR=$work/home/run XDG_DATA_HOME=$work/home/.local/share \
  XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec 3< <(Xvfb -displayfd 1 -noreset -screen 0 1280x900x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r -t 20 number <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$number QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  QUILLO_PROGRAM=$work/usr/bin/QuilloPRJ QUILLO_SCRIPT=$script QUILLO_WORK=$work
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  "$QUILLO_PROGRAM" >"$QUILLO_WORK/program.log" 2>&1 &
  program=$!
  status=0
  /usr/bin/python3 "$QUILLO_SCRIPT" || status=$?
  kill "$program" 2>/dev/null; wait "$program" 2>/dev/null
  kill "$launcher" 2>/dev/null
  [ $status -eq 0 ] || { echo "--- the program said:"; tail -20 "$QUILLO_WORK/program.log"; }
  exit $status'
