#!/usr/bin/env bash
# Installs what is missing, builds (Debug, warnings are errors), runs every test, then builds the
# fuzz targets with clang and runs them over their seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${QUILLO_BUILD_DIR:-$root/build}
QUILLO_BUILD_DIR=$build "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
"$root/scripts/fuzz-build.sh"
