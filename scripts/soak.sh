#!/usr/bin/env bash
# Runs the reminders' simulation with new seeds until SECONDS (default 1800) are up, each seed
# over DAYS simulated days (default 365), one seed a core at a time, and prints every seed it
# tried; a failing seed is printed with the events that led to it and replays exactly with
#   QUILLO_SIM_SEED=N QUILLO_SIM_DAYS=DAYS build/tests/reminders/reminder_simulation_tests
# usage: scripts/soak.sh [SECONDS] [DAYS]   (builds into build/ or $QUILLO_BUILD_DIR first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLO_BUILD_DIR:-$root/build}
seconds=${1:-1800}
days=${2:-365}
QUILLO_BUILD_DIR=$build "$root/scripts/build.sh" >/dev/null
sim=$build/tests/reminders/reminder_simulation_tests
end=$((SECONDS + seconds))
seed=$(( (RANDOM << 15 | RANDOM) + 1000 ))
workers=$(nproc)
tried=() failed=()
# One seed on each core at a time.
run_seed() {
  local seed=$1
  if QUILLO_SIM_SEED=$seed QUILLO_SIM_DAYS=$days QT_QPA_PLATFORM=offscreen "$sim" \
      >"$build/soak-$seed.log" 2>&1; then
    rm -f "$build/soak-$seed.log"
  else
    echo "soak: seed $seed failed (log: $build/soak-$seed.log)"
    grep -A45 "^semente $seed: [^0-9]" "$build/soak-$seed.log" | head -50 || true
    return 1
  fi
}
while [ "$SECONDS" -lt "$end" ]; do
  pids=() seeds=()
  for _ in $(seq "$workers"); do
    run_seed "$seed" & pids+=($!) seeds+=("$seed")
    seed=$((seed + 1))
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${seeds[$i]}")
    tried+=("${seeds[$i]}")
  done
done
echo "soak: ${#tried[@]} seeds of $days days tried: ${tried[*]}"
echo "soak: ${#failed[@]} failed${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
