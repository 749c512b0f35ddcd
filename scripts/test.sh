#!/usr/bin/env bash
# Installs what is missing, builds (Debug, warnings are errors) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${QUILLO_BUILD_DIR:-$root/build}
QUILLO_BUILD_DIR=$build "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
