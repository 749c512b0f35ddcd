#!/usr/bin/env bash
# Configures and builds into build/ (or $QUILLO_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLO_BUILD_DIR:-$root/build}
type=${QUILLO_BUILD_TYPE:-Debug}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
cmake --build "$build" --parallel "$(nproc)"
