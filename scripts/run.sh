#!/usr/bin/env bash
# Installs what is missing, builds, and starts QuilloPRJ.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
QUILLO_BUILD_TYPE=${QUILLO_BUILD_TYPE:-RelWithDebInfo} QUILLO_BUILD_DIR=${QUILLO_BUILD_DIR:-$root/build-run} \
  "$root/scripts/build.sh" -DQUILLO_TESTS=OFF -DQUILLO_BENCH=OFF
exec "${QUILLO_BUILD_DIR:-$root/build-run}/src/app/QuilloPRJ"
