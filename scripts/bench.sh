#!/usr/bin/env bash
# Builds in release mode and runs the benchmarks; each prints its anchors and ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=$root/build-bench
QUILLO_BUILD_DIR=$build QUILLO_BUILD_TYPE=Release "$root/scripts/build.sh" -DQUILLO_TESTS=OFF
"$build/bench/store_bench" "$@"
"$build/bench/records_bench" "$@"
"$build/bench/startup_bench" "$@"
