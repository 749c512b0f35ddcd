#!/usr/bin/env bash
# The rest screen's processor share with its 50 columns running, on an Xvfb of its own:
# the benchmark's own figure (from the moment 50 columns run) and /usr/bin/time's for the
# whole process. Usage: scripts/rest-screen-cost.sh [build-dir] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
cmake --build "$build" --target rest_screen_cost
xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" \
  /usr/bin/time -f "whole process: %e s, user %U s, system %S s, %P of one core" \
  "$build/bench/rest_screen_cost" "$seconds"
