#!/usr/bin/env bash
# Builds the Debian package: a release build in build-package/ (or $QUILLO_BUILD_DIR), then
# CPack. The .deb lands in that folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${QUILLO_BUILD_DIR:-$root/build-package}
QUILLO_BUILD_TYPE=Release QUILLO_BUILD_DIR=$build \
  "$root/scripts/build.sh" -DQUILLO_TESTS=OFF -DQUILLO_BENCH=OFF
cd "$build"
cpack -G DEB
ls "$build"/quillo_*.deb
