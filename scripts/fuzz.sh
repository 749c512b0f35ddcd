#!/usr/bin/env bash
# Builds a libFuzzer target with clang under ASan/UBSan and runs it for SECONDS (default 600).
# TARGET is "parser" (the document parser, the default), "inx" (the indexed store's script
# reader) or "inbox" (the inbox's messages and delivery reports). CI only builds them and runs
# their seeds (scripts/fuzz-build.sh). The corpus
# grows in build-fuzz/corpus (parser), build-fuzz/corpus-inx or build-fuzz/corpus-inbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
target=${2:-parser}
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/packages-fuzz.txt"
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLO_FUZZ=ON -DQUILLO_TESTS=OFF -DQUILLO_BENCH=OFF
case "$target" in
  parser) corpus=$build/corpus; seeds=$root/tests/data/store ;;
  inx) corpus=$build/corpus-inx; seeds=$root/fuzz/inx-seeds ;;
  inbox) corpus=$build/corpus-inbox; seeds=$root/tests/data/inbox ;;
  *) echo "fuzz.sh: unknown target $target (parser, inx or inbox)" >&2; exit 2 ;;
esac
cmake --build "$build" --target "${target}_fuzz" --parallel "$(nproc)"
mkdir -p "$corpus"
cp -n "$seeds"/* "$corpus/" 2>/dev/null || true
"$build/fuzz/${target}_fuzz" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$build/${target}-"
