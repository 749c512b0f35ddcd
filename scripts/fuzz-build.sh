#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan/UBSan) and runs each once over its seeds, so
# that they cannot rot unnoticed between fuzzing sessions. Called by scripts/test.sh; fuzzing
# for longer is scripts/fuzz.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" "$root/scripts/packages-fuzz.txt"
build=${QUILLO_FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLO_FUZZ=ON -DQUILLO_TESTS=OFF -DQUILLO_BENCH=OFF >/dev/null
cmake --build "$build" --target parser_fuzz inx_fuzz inbox_fuzz --parallel "$(nproc)"
# -runs=0 reads the seeds and stops: a crash on any of them fails the build.
"$build/fuzz/parser_fuzz" -runs=0 "$root/tests/data/store"
"$build/fuzz/inx_fuzz" -runs=0 "$root/fuzz/inx-seeds"
"$build/fuzz/inbox_fuzz" -runs=0 "$root/tests/data/inbox"
echo "fuzz targets built and their seeds pass"
