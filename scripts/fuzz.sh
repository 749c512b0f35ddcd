#!/usr/bin/env bash
# Builds the document parser's libFuzzer target with clang under ASan/UBSan and runs it for
# SECONDS (default 600). Not part of CI. The corpus grows in build-fuzz/corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/packages-fuzz.txt"
build=$root/build-fuzz
CC=clang CXX=clang++ QUILLO_BUILD_DIR=$build QUILLO_BUILD_TYPE=RelWithDebInfo \
  "$root/scripts/build.sh" -DQUILLO_FUZZ=ON -DQUILLO_TESTS=OFF -DQUILLO_BENCH=OFF
mkdir -p "$build/corpus"
cp -n "$root"/tests/data/store/* "$build/corpus/" 2>/dev/null || true
"$build/fuzz/parser_fuzz" "$build/corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$build/"
