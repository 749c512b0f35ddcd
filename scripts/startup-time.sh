#!/usr/bin/env bash
# Times the real QuilloPRJ from process start to its first window, on a clean HOME holding
# 10 000 things and 10 000 loans: once with complete loans (the anchor) and once with loans
# that lack keys, as files of an earlier version do. Runs under its own Xvfb.
# Usage: scripts/startup-time.sh [build folder] [runs]   (default: build-bench, 3 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-3}
app=$build/src/app/QuilloPRJ
maker=$build/bench/startup_bench
for f in "$app" "$maker"; do [[ -x $f ]] || { echo "missing $f (build startup_bench and QuilloPRJ)"; exit 1; }; done

work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [[ -s $work/displayfd ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/displayfd")

title='^Tervia System BR - Quillo Algo$'
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for variant in none complete lacking; do
    data=$work/data-$variant
    [[ $variant == none ]] || "$maker" --write-data "$data" "$variant"
    times=()
    for _ in $(seq "$runs"); do
        home=$work/home
        rm -rf "$home"
        mkdir -p "$home/Documents/Tervia/Apps/Quillo Algo"
        # The connectivity watch probes at start: keep it on this machine.
        printf '[CheckCom]\nURL=http://127.0.0.1:9/\n' > "$home/Documents/Tervia/Apps/Quillo Algo/CheckLan.ini"
        [[ $variant == none ]] || cp -r "$data" "$home/Documents/Tervia/Quillo Algo"
        start=$(date +%s.%N)
        HOME=$home XDG_RUNTIME_DIR=$home XDG_DATA_HOME=$home/.local/share "$app" >/dev/null 2>&1 &
        pid=$!
        xdotool search --sync --onlyvisible --name "$title" >/dev/null
        end=$(date +%s.%N)
        kill "$pid"; wait "$pid" 2>/dev/null || true
        times+=("$(echo "$end - $start" | bc)")
        log=$home/Documents/Tervia/Apps/Quillo\ Algo/Log.log
    done
    m=$(printf '%s\n' "${times[@]}" | median)
    printf '%-9s first window after %s s (median of: %s); log %s bytes\n' "$variant" "$m" "${times[*]}" \
        "$(stat -c %s "$log" 2>/dev/null || echo 0)"
    eval "median_$variant=$m"
done
printf 'lacking keys / complete: %.2fx (goal <= 1.5x)\n' "$(echo "$median_lacking / $median_complete" | bc -l)"
