#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (into build-fuzz/, or the tree FUZZ_BUILD names),
# replays each target's seed corpus (which holds the regression cases) and then fuzzes each target
# for a while.
#   tools/fuzz.sh [target|all] [seconds]
#     target   a folder name under tests/fuzz/corpus/ (default: all of them, one after another)
#     seconds  fuzzing time per target after the replay (default 60; 0 only replays)
#   FUZZ_JOBS  build jobs (default: all cores)
#   FUZZ_PARALLEL  targets replayed and fuzzed at once (default: all cores)
# The repository's corpus is only read: new inputs go to <build>/findings/<target>/, and an
# input that crashes, hangs or leaks to <build>/crashes/<target>/. Exits non-zero when a replay
# or a fuzzing run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

which=${1:-all}
seconds=${2:-60}
corpus=tests/fuzz/corpus

# FUZZ_BUILD names a build tree configured with the fuzz targets (tools/test.sh hands over its
# own); without it the targets get a tree of their own.
build=${FUZZ_BUILD:-build-fuzz}
if [ -z "${FUZZ_BUILD:-}" ]; then
  tools/install-deps.sh
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_BUILD_FUZZERS=ON \
    -DSIM_BUILD_TESTS=OFF >/dev/null
fi
if [ "$which" = all ]; then
  targets=$(cd "$corpus" && ls -d */ | tr -d /)
  cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target fuzzers
else
  targets=$which
  cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "fuzz_$which"
fi

source tools/sanitizer/env.sh
export QT_QPA_PLATFORM=offscreen

# One target: its corpus replayed, then fuzzed. Prints one line and sets the exit code.
one() {
  local target=$1 program="$build/tests/fuzz/fuzz_$1" log="$build/logs/$1.log"
  mkdir -p "$build/findings/$target" "$build/crashes/$target" "$build/logs"
  # Every seed, each run once: a regression case that fails again fails here.
  if ! "$program" -timeout=10 "$corpus/$target"/* >"$log" 2>&1; then
    echo "fuzz $target: a corpus input fails (see $log)"
    return 1
  fi
  [ "$seconds" -gt 0 ] || { echo "fuzz $target: corpus replayed"; return 0; }
  # Inputs stay small (seeds may be larger: the deep-nesting cases are replayed whole above); an
  # input may take a few seconds where a file format allows large things (map layers of millions
  # of tiles), so only a run of 30 s counts as a hang.
  if "$program" -max_total_time="$seconds" -max_len=16384 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target/" "$build/findings/$target" "$corpus/$target" >>"$log" 2>&1; then
    local runs
    runs=$(grep -h 'stat::number_of_executed_units' "$log" | awk '{n += $2} END {print n + 0}')
    echo "fuzz $target: corpus replayed, $runs executions in ${seconds} s, no fault"
  else
    echo "fuzz $target: FAULT found (see $log and $build/crashes/$target/)"
    return 1
  fi
}

# Each fuzzing run keeps one core busy: FUZZ_PARALLEL targets (all cores by default) run at once,
# and their lines are printed in the targets' order.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
running=0
for target in $targets; do
  if [ "$running" -ge "${FUZZ_PARALLEL:-$(nproc)}" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( if one "$target" >"$results/$target.line"; then touch "$results/$target.ok"; fi ) &
  running=$((running + 1))
done
wait

failed=0
total=0
for target in $targets; do
  cat "$results/$target.line"
  [ -e "$results/$target.ok" ] || failed=1
  runs=$(sed -n 's/.*, \([0-9]*\) executions in .*/\1/p' "$results/$target.line")
  total=$((total + ${runs:-0}))
done
[ "$seconds" -eq 0 ] || echo "fuzz: $total executions in all"
exit $failed
