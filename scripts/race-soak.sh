#!/usr/bin/env bash
# Writers racing on one data folder, ROUNDS times (default 500): quillo-remind sending to a slow
# mail server, the window's save code and quillo-doc set, with one of them killed (kill -9) at a
# random moment in half the rounds. Prints rounds, kills and records lost (the target is 0);
# a run replays with QUILLO_RACE_SEED=N. Not part of the test suite: 500 rounds take minutes.
# usage: scripts/race-soak.sh [ROUNDS]   (builds into build/ or $QUILLO_BUILD_DIR first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLO_BUILD_DIR:-$root/build}
rounds=${1:-500}
QUILLO_BUILD_DIR=$build "$root/scripts/build.sh" >/dev/null
cmake --build "$build" --target race_soak >/dev/null
exec "$build/tests/tools/race_soak" "$rounds" "$build/src/app/quillo-remind" \
  "$build/src/app/quillo-doc"
